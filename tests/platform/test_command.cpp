#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "entries.h"
#include "platform/platform.h"

namespace vantor::platform::test {
namespace {

using vantor::testing::PathExists;
using vantor::testing::ReadFileBytes;
using vantor::testing::WriteFileText;

// Polls for up to ten seconds; the command runs on its own and only tells us through files.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// No child of this process is left, not even one that has ended and waits to be reaped.
// WNOWAIT looks without reaping, so the test does not do the layer's work for it.
bool NoChildLeft() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

class Command : public PlatformTest {
protected:
    // A program that waits for "<script>.go", then records its arguments one per line.
    std::string WriteRecorder() {
        const std::string script = At("record args");
        WriteFileText(script,
                      "#!/bin/sh\n"
                      "while [ ! -e \"$0.go\" ]; do sleep 0.01; done\n"
                      "printf '%s\\n' \"$@\" > \"$0.tmp\"\n"
                      "mv \"$0.tmp\" \"$0.out\"\n");
        SetMode(script, 0755);
        return script;
    }
};

TEST_F(Command, ArgumentsReachTheProgramUntouchedAndItIsNotAwaited) {
    const std::string script = WriteRecorder();
    const std::vector<std::string> args = {
        "two words", "\"double\" and 'single'", "a;b", "$(touch pwned)", "`touch pwned`", "*", "%s", "|", "",
    };
    std::vector<std::string> argv = {script};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(StartCommand(argv).ok());  // returning at all shows it did not wait: the program waits for us

    WriteFileText(script + ".go", "");
    ASSERT_TRUE(Eventually([&] { return PathExists(script + ".out"); }));
    std::string expected;
    for (const std::string& arg : args) expected += arg + "\n";
    const Bytes recorded = ReadFileBytes(script + ".out");
    EXPECT_EQ(std::string(recorded.begin(), recorded.end()), expected);
    EXPECT_FALSE(PathExists(At("pwned")));
    EXPECT_TRUE(Eventually(NoChildLeft)) << "the ended program was left as a zombie";
}

TEST_F(Command, TheProgramIsLookedUpInPath) {
    ASSERT_TRUE(StartCommand({"touch", At("touched")}).ok());
    EXPECT_TRUE(Eventually([&] { return PathExists(At("touched")); }));
    EXPECT_TRUE(Eventually(NoChildLeft));
}

// The handle tells how the command ended, as the reaper saw it; dropping the handle before the
// end does not keep the reaper from collecting the command.
TEST_F(Command, TheHandleTellsHowTheCommandEnded) {
    const struct {
        const char* script;
        int exitCode;
        int signal;
    } cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"kill -KILL $$", -1, SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        StartedCommand started;
        ASSERT_TRUE(StartCommand({"sh", "-c", c.script}, &started).ok());
        ASSERT_TRUE(started.Wait(std::chrono::seconds(10)));
        EXPECT_TRUE(started.Finished());
        EXPECT_EQ(started.ExitCode(), c.exitCode);
        EXPECT_EQ(started.Signal(), c.signal);
        EXPECT_EQ(started.Succeeded(), c.exitCode == 0);
        EXPECT_TRUE(NoChildLeft()) << "finished, yet not reaped";
    }

    // Still running: a bounded wait gives up and nothing is reported yet.
    const std::string go = At("go");
    StartedCommand running;
    ASSERT_TRUE(StartCommand({"sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done; exit 0", go}, &running).ok());
    EXPECT_FALSE(running.Wait(std::chrono::milliseconds(100)));
    EXPECT_FALSE(running.Finished());
    EXPECT_FALSE(running.Succeeded());
    EXPECT_EQ(running.ExitCode(), -1);
    const StartedCommand copy = running;
    running = StartedCommand{};
    WriteFileText(go, "");
    ASSERT_TRUE(copy.Wait(std::chrono::seconds(10)));
    EXPECT_TRUE(copy.Succeeded());

    StartedCommand dropped;
    ASSERT_TRUE(StartCommand({"sh", "-c", "sleep 0.1"}, &dropped).ok());
    dropped = StartedCommand{};
    EXPECT_TRUE(Eventually(NoChildLeft)) << "a command whose handle was dropped was left as a zombie";
}

TEST_F(Command, AProgramThatCannotStartIsAFailure) {
    WriteFileText(At("not-executable"), "#!/bin/sh\n");
    SetMode(At("not-executable"), 0644);
    const struct {
        std::vector<std::string> argv;
        int error;
    } cases[] = {
        {{}, EINVAL},
        {{""}, EINVAL},
        {{"vantor-no-such-program"}, ENOENT},
        {{At("missing")}, ENOENT},
        {{At("not-executable")}, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv[0]);
        // A handle that held an earlier command is reset to none: no wait on it can last, and
        // it never reads as a success.
        StartedCommand started;
        ASSERT_TRUE(StartCommand({"true"}, &started).ok());
        ASSERT_TRUE(started.Wait(std::chrono::seconds(10)));
        EXPECT_EQ(StartCommand(c.argv, &started).error, c.error);
        EXPECT_TRUE(started.Wait(std::chrono::milliseconds(0)));
        EXPECT_FALSE(started.Succeeded());
        EXPECT_EQ(started.ExitCode(), -1);
        EXPECT_EQ(StartCommand(c.argv).error, c.error);
    }
    EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace vantor::platform::test
