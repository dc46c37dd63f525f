// The free-space wipe of vantor-cli against what a careful attacker and an ordinary busy system do
// to it: killed at each phase beside another program's fresh files, two wipes on one file system
// at once, a signal as it ends. Real loop images, as root; skipped with the reason otherwise.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using testing::Bytes;
using testing::CliProcess;
using testing::CliResult;
using testing::ListNames;
using testing::LoopImage;
using testing::ReadFileBytes;
using testing::Shell;

const std::string kPrefix = ".vantor-free-space-";

std::vector<std::string> WipeNames(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : ListNames(folder))
        if (name.rfind(kPrefix, 0) == 0) found.push_back(name);
    return found;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The wipe's work folder in `mnt` and how many entries it holds, -1 while there is none.
long WorkEntries(const std::string& mnt, std::vector<std::string>* names = nullptr) {
    for (const std::string& name : WipeNames(mnt)) {
        const std::string path = mnt + "/" + name;
        if (!IsFolder(path)) continue;
        std::error_code error;
        long count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            ++count;
            if (names) names->push_back(entry.path().filename());
        }
        if (!error) return count;
    }
    return -1;
}

std::uint64_t FreeBytes(const std::string& path) {
    struct statvfs st {};
    statvfs(path.c_str(), &st);
    return static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
}

int DelayedAllocationFailures() {
    return Shell("exit $(dmesg 2>/dev/null | grep -c 'Delayed block allocation failed')");
}

// Files of another program, written and closed but never synced: in the page cache, their blocks
// not yet allocated, when the wipe fills the disk. Only those written whole count as written.
class FreshFiles {
public:
    explicit FreshFiles(std::string folder) : folder_(std::move(folder)) {}
    void Write(int from, int to) {
        for (int i = from; i < to; ++i) {
            const std::string path = folder_ + "/fresh-" + std::to_string(i);
            const Bytes content = Content(i);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
            out.close();
            if (out) written_.push_back(i);
        }
    }
    void Check() const {
        for (const int i : written_)
            EXPECT_EQ(ReadFileBytes(folder_ + "/fresh-" + std::to_string(i)), Content(i)) << "fresh-" << i;
    }
    std::size_t Count() const { return written_.size(); }

private:
    static Bytes Content(int i) {
        const std::string unit = "<fresh-" + std::to_string(i) + "-of-another-program>";
        Bytes bytes;
        while (bytes.size() < 40000 + 1000 * static_cast<std::size_t>(i)) bytes.insert(bytes.end(), unit.begin(), unit.end());
        return bytes;
    }
    std::string folder_;
    std::vector<int> written_;
};

void Remount(const LoopImage& image) {
    ASSERT_EQ(Shell("umount '" + image.MountPoint() + "' && mount '" + image.Device() + "' '" + image.MountPoint() + "'"), 0);
}

// Whether the process has ended. It is left a zombie, not reaped: its exit status stays for
// CliProcess::Wait to collect.
bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits until `reached` says the phase is on, polling fast; false when the wipe ended first.
bool WaitFor(const std::function<bool()>& reached, pid_t pid, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reached()) return true;
        if (Ended(pid)) return false;
        std::this_thread::sleep_for(200us);
    }
    return false;
}

// Another program's files 10 to 19, each written once the wipe has taken a further share of the
// free space (the first at a twelfth), so that they land while it fills the disk, not before it
// or after it. Stops at `stop` or when the wipe ends; returns how many were written whole while
// the wipe was at work.
std::size_t WriteWhileFilling(FreshFiles& fresh, const std::string& mnt, std::uint64_t freeBefore, pid_t wipe,
                              const std::atomic<bool>& stop) {
    std::size_t written = 0;
    for (int i = 10; i < 20 && !stop; ++i) {
        const std::uint64_t below = freeBefore - freeBefore / 12 * static_cast<std::uint64_t>(i - 9);
        if (!WaitFor([&] { return stop || (WorkEntries(mnt) > 0 && FreeBytes(mnt) < below); }, wipe) || stop) break;
        const std::size_t before = fresh.Count();
        fresh.Write(i, i + 1);
        written += fresh.Count() - before;
    }
    return written;
}

// Killed with SIGKILL at each phase, beside another program's fresh files: the next start leaves
// nothing of the wipe, the fresh files come back whole after a remount, and the kernel never had
// to drop a delayed allocation (the file system's reserve, which lets it finish, is left alone).
TEST(CliFreeSpaceAttacks, KilledAtEachPhaseLeavesNothingTheNextStartDoesNotCleanAndHarmsNoFreshFile) {
    struct Phase {
        const char* name;
        std::function<bool(const std::string& mnt, std::uint64_t freeBefore)> reached;
    };
    const std::vector<Phase> phases = {
        {"filling, the disk nearly full",
         [](const std::string& mnt, std::uint64_t freeBefore) {
             return WorkEntries(mnt) > 1 && FreeBytes(mnt) < freeBefore / 10;
         }},
        {"names",
         [](const std::string& mnt, std::uint64_t) {
             std::vector<std::string> names;
             if (WorkEntries(mnt, &names) < 2) return false;
             for (const std::string& name : names)
                 if (name.size() > 100) return true;
             return false;
         }},
        {"deleting the names",
         [max = long{0}](const std::string& mnt, std::uint64_t) mutable {
             const long now = WorkEntries(mnt);
             if (now > max) max = now;
             return max > 200 && now >= 0 && now < max - 50;
         }},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        LoopImage image(64);
        VANTOR_REQUIRE_LOOP_IMAGE(image);
        const std::string mnt = image.MountPoint();
        const int failuresBefore = DelayedAllocationFailures();
        FreshFiles fresh(mnt);
        fresh.Write(0, 10);
        const std::uint64_t freeBefore = FreeBytes(mnt);

        CliProcess wipe({"--free-space", mnt}, mnt);
        // More of them while the wipe fills the disk; a write the full disk refuses is the
        // program's to see, and is not counted.
        std::atomic<bool> stop{false};
        std::size_t whileFilling = 0;
        std::thread writer([&] { whileFilling = WriteWhileFilling(fresh, mnt, freeBefore, wipe.Pid(), stop); });
        const bool reached = WaitFor([&] { return phase.reached(mnt, freeBefore); }, wipe.Pid());
        ::kill(wipe.Pid(), SIGKILL);
        stop = true;
        writer.join();
        const CliResult killed = wipe.Wait(60s);
        ASSERT_TRUE(reached) << "the wipe ended before the phase was seen; " << killed.err;
        EXPECT_GT(whileFilling, 0u) << "no file of the other program was written while the wipe filled the disk";
        EXPECT_EQ(killed.status, 128 + SIGKILL);
        EXPECT_FALSE(WipeNames(mnt).empty()) << "nothing was left to clean: the kill came too late";

        // The next start: its clean-up takes what the killed wipe left, then it wipes.
        const CliResult next = testing::RunCli({"--free-space", mnt}, mnt);
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_NE(next.err.find("removed 1 work folder left"), std::string::npos) << next.err;
        EXPECT_TRUE(WipeNames(mnt).empty());
        EXPECT_GE(FreeBytes(mnt), freeBefore - freeBefore / 50);

        Remount(image);
        EXPECT_GE(fresh.Count(), 10u);
        fresh.Check();
        EXPECT_EQ(DelayedAllocationFailures(), failuresBefore);
    }
}

// A whole root wipe beside another program that writes files just before and while it runs,
// without syncing them: every file it wrote whole reads back intact after a remount, and the
// kernel never dropped a delayed allocation for want of room.
TEST(CliFreeSpaceAttacks, FreshFilesOfAnotherProgramSurviveAWholeWipe) {
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    const int failuresBefore = DelayedAllocationFailures();
    FreshFiles fresh(mnt);
    fresh.Write(0, 10);
    const std::uint64_t freeBefore = FreeBytes(mnt);
    CliProcess wipe({"--free-space", mnt}, mnt);
    const std::atomic<bool> stop{false};
    const std::size_t whileFilling = WriteWhileFilling(fresh, mnt, freeBefore, wipe.Pid(), stop);
    const CliResult result = wipe.Wait(120s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_GT(whileFilling, 0u) << "no file of the other program was written while the wipe filled the disk";
    EXPECT_TRUE(WipeNames(mnt).empty());
    Remount(image);
    EXPECT_GE(fresh.Count(), 10u);
    fresh.Check();
    EXPECT_EQ(DelayedAllocationFailures(), failuresBefore);
}

// Two wipes started a moment apart on one file system: neither takes the other's live work for a
// leftover, the first always finishes, and nothing of either stays.
TEST(CliFreeSpaceAttacks, TwoWipesAtOnceLeaveEachOthersWorkAlone) {
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    CliProcess first({"--free-space", mnt}, mnt);
    ASSERT_TRUE(WaitFor([&] { return WorkEntries(mnt) > 1; }, first.Pid()));
    // In the same folder: the first one's marker and work folder are right beside the second's.
    const CliResult second = testing::RunCli({"--free-space", mnt, "-v"}, mnt);
    const CliResult firstResult = first.Wait(120s);
    EXPECT_EQ(firstResult.status, 0) << firstResult.err;
    // The second runs beside it, or, when the first holds the disk full at that moment, cannot
    // make its own work and says so; it never touches the first one's.
    if (second.status != 0) {
        EXPECT_EQ(second.status, 1);
        EXPECT_NE(second.err.find("No space left on device"), std::string::npos) << second.err;
    }
    EXPECT_EQ(second.err.find("removed"), std::string::npos) << second.err;
    EXPECT_TRUE(WipeNames(mnt).empty());
}

// The verdict is in the human output, with its reason: on ext4 the reserve that the wipe leaves
// alone is named with its size. A signal as the wipe ends makes it interrupted, never wiped.
TEST(CliFreeSpaceAttacks, HumanOutputSaysTheVerdictAndASignalIsNeverReportedDone) {
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--free-space", mnt},
                                                 std::vector<std::string>{"--free-space", mnt, "-v"}}) {
        const CliResult result = testing::RunCli(args, mnt);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("storage: copies may remain: "), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("reserved clusters"), std::string::npos) << result.out;
    }

    // SIGTERM in each phase, down to the last moments, when the work is already gone.
    // `seen` is what this start of the wipe was seen doing; it begins false with every start, so
    // that a start is never taken for the end of the one before it.
    struct Moment {
        const char* name;
        std::function<bool(bool& seen)> reached;
    };
    const std::vector<Moment> moments = {
        {"filling", [&](bool&) { return WorkEntries(mnt) > 1; }},
        {"names", [&](bool&) { return WorkEntries(mnt) > 100; }},
        {"after the work is gone",
         [&](bool& seen) {
             seen = seen || WorkEntries(mnt) > 100;
             return seen && WipeNames(mnt).empty();
         }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        // The last moments are short: a wipe that ends before the signal is tried again.
        bool reached = false;
        for (int attempt = 0; attempt < 8 && !reached; ++attempt) {
            CliProcess wipe({"--free-space", mnt, "--json"}, mnt);
            bool seen = false;
            reached = WaitFor([&] { return moment.reached(seen); }, wipe.Pid());
            ::kill(wipe.Pid(), SIGTERM);
            const CliResult result = wipe.Wait(60s);
            if (!reached) {
                EXPECT_EQ(result.status, 0) << result.err;
                continue;
            }
            if (result.status == 0) {
                // The signal came after the verdict was taken, as the program was ending: the
                // wipe was whole then, and it may say so, but only whole. Tried again.
                EXPECT_NE(result.err.find("wiped"), std::string::npos) << result.err;
                EXPECT_EQ(result.err.find("interrupted"), std::string::npos) << result.err;
                EXPECT_TRUE(WipeNames(mnt).empty());
                reached = false;
                continue;
            }
            EXPECT_EQ(result.status, 143) << result.err;
            const std::vector<json> lines = testing::JsonLines(result.out);
            ASSERT_FALSE(lines.empty()) << result.out;
            EXPECT_EQ(lines.front().value("outcome", ""), "interrupted") << lines.front().dump();
            EXPECT_EQ(result.err.find("wiped"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
            EXPECT_TRUE(WipeNames(mnt).empty());
        }
        EXPECT_TRUE(reached) << "no signal came while the wipe ran and before its verdict";
    }
}

}  // namespace
}  // namespace vantor
