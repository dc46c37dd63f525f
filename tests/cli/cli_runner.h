#pragma once
// Runs vantor-cli as a process, the way a shell or a script would, and collects what it printed.

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixtures.h"

namespace vantor::testing {

struct CliResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it, as a shell reports it
    std::string out;
    std::string err;
    bool timedOut = false;
};

// A started program; Wait() collects it.
class CliProcess {
public:
    // Started in `workDir`; stdout and stderr go to files of a folder of its own, so that the
    // tree under test holds only what the test made.
    // `trim` false adds --no-trim: the tests' folders are on the machine's own file system, which
    // a trim after every run would cost seconds and test nothing.
    CliProcess(const std::vector<std::string>& args, const std::string& workDir, bool trim = false)
        : outFile_(streams_ / "out"), errFile_(streams_ / "err") {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(127);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(VANTOR_CLI_PATH));
            if (!trim) argv.push_back(const_cast<char*>("--no-trim"));
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(VANTOR_CLI_PATH, argv.data());
            ::_exit(127);
        }
    }

    pid_t Pid() const { return pid_; }

    // A program still running after `limit` is killed and reported as timed out.
    CliResult Wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        CliResult result;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int raw = 0;
        while (::waitpid(pid_, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                result.timedOut = true;
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &raw, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        result.out = Text(outFile_);
        result.err = Text(errFile_);
        return result;
    }

private:
    static std::string Text(const std::string& path) {
        const Bytes bytes = ReadFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

    TempDir streams_;
    pid_t pid_ = -1;
    std::string outFile_;
    std::string errFile_;
};

// A file held locked by this process, as another program would hold it.
class LockedFile {
public:
    explicit LockedFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~LockedFile() { ::close(fd_); }

private:
    int fd_;
};

inline CliResult RunCli(const std::vector<std::string>& args, const std::string& workDir, bool trim = false) {
    return CliProcess(args, workDir, trim).Wait();
}

// The JSON lines of an output, parsed.
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    return objects;
}

// The item object for `path`, or null.
inline nlohmann::json ItemFor(const std::vector<nlohmann::json>& objects, const std::string& path) {
    for (const nlohmann::json& object : objects) {
        if (object.value("type", "") == "item" && object.value("path", "") == path) return object;
    }
    return nullptr;
}

// The engine sent no report during its call (it threw): the command line made one from the outcome.
inline bool MadeFromOutcome(const nlohmann::json& item) {
    // value(): the summary object has no step, and a const [] on a missing key is undefined.
    return item.is_object() && item.value("step", "") == "other" &&
           (item.value("reason", "") == "not erased" || item.value("reason", "") == "interrupted");
}

}  // namespace vantor::testing
