#pragma once
// Helpers of the tests that attack the folder walk: a record of the reports, a fingerprint of a
// tree that must come through an erase unchanged, real mounts undone whatever happens, a child
// process whose verdict comes back through a pipe, and chains of folders deeper than any path.

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"

namespace vantor {

// Outcomes, steps and kinds by name in the tests' failure messages.
inline void PrintTo(TShredOutcome outcome, std::ostream* out) {
    *out << (outcome == soDone ? "soDone" : outcome == soFailed ? "soFailed" : outcome == soInterrupted ? "soInterrupted" : "(none)");
}
inline void PrintTo(TShredStep step, std::ostream* out) { *out << ShredStepName(step); }

namespace platform {
inline void PrintTo(EntryKind kind, std::ostream* out) {
    static const char* const kNames[] = {"Missing", "Regular", "Directory", "Symlink", "Fifo", "Socket",
                                         "BlockDevice", "CharDevice", "Other"};
    *out << kNames[static_cast<int>(kind)];
}
}  // namespace platform

}  // namespace vantor

namespace vantor::testing {

// Every report the shredder delivers, in order. Reports may come from the engine's threads.
class ReportLog {
public:
    explicit ReportLog(TShredder& shredder) {
        shredder.OnItemReport = [this](TShredder&, const TShredReport& report) {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back(report);
        };
    }

    std::vector<TShredReport> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }

    // The reports for one path.
    std::vector<TShredReport> For(const std::string& path) const {
        std::vector<TShredReport> found;
        for (const TShredReport& report : All())
            if (report.Path == path) found.push_back(report);
        return found;
    }

    // The one report for `path`; a failure is recorded, and an empty report returned, when there
    // is none or more than one.
    TShredReport One(const std::string& path) const {
        const std::vector<TShredReport> found = For(path);
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " reports for " << path << " (expected one); reports seen:" << Listing();
            return TShredReport{};
        }
        return found.front();
    }

    std::string Listing() const {
        std::string text;
        for (const TShredReport& report : All())
            text += "\n  " + report.Path + " step=" + ShredStepName(report.Step) + " reason=" + report.Reason;
        return text;
    }

private:
    mutable std::mutex mutex_;
    std::vector<TShredReport> reports_;
};

inline std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size, std::uint64_t hash = 1469598103934665603ull) {
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// Everything an erase must leave alone under `root`, entry by entry: kind, mode, owner, link
// count, size, modification and change times, and a hash of the contents or of the link target.
// Read with lstat and never through a link, so that taking it changes nothing but access times.
inline std::map<std::string, std::string> Fingerprint(const std::string& root) {
    std::map<std::string, std::string> result;
    std::function<void(const std::string&, const std::string&)> visit = [&](const std::string& path,
                                                                            const std::string& key) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            result[key] = "unreadable: " + std::string(std::strerror(errno));
            return;
        }
        std::uint64_t hash = 0;
        if (S_ISREG(st.st_mode)) {
            const Bytes bytes = ReadFileBytes(path);
            hash = Fnv1a(bytes.data(), bytes.size());
        } else if (S_ISLNK(st.st_mode)) {
            std::vector<char> target(4096);
            const ssize_t got = readlink(path.c_str(), target.data(), target.size());
            if (got > 0) hash = Fnv1a(reinterpret_cast<const std::uint8_t*>(target.data()), static_cast<std::size_t>(got));
        }
        result[key] = "mode=" + std::to_string(st.st_mode) + " uid=" + std::to_string(st.st_uid) +
                      " nlink=" + std::to_string(st.st_nlink) + " size=" + std::to_string(st.st_size) +
                      " mtime=" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                      " ctime=" + std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) +
                      " hash=" + std::to_string(hash);
        if (S_ISDIR(st.st_mode))
            for (const std::string& name : ListNames(path)) visit(path + "/" + name, key + "/" + name);
    };
    visit(root, ".");
    return result;
}

// Every path below `root` (itself included), read through lstat only: what an erase left, to
// compare with what the tree held.
inline std::set<std::string> TreePaths(const std::string& root) {
    std::set<std::string> paths;
    if (!PathExists(root)) return paths;
    paths.insert(root);
    if (S_ISDIR(ModeOf(root)))
        for (const std::string& name : ListNames(root))
            for (const std::string& path : TreePaths(root + "/" + name)) paths.insert(path);
    return paths;
}

inline std::uint64_t HashOfFile(const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    return Fnv1a(bytes.data(), bytes.size());
}

// A mount made by a test, detached when the object goes, whatever the test did in between.
class ScopedMount {
public:
    // A small tmpfs on `target`.
    static ScopedMount Tmpfs(const std::string& target) {
        ScopedMount mount(target);
        mount.Check(::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=4m"));
        return mount;
    }
    // `source` (a folder or a single file) bound onto `target`.
    static ScopedMount Bind(const std::string& source, const std::string& target) {
        ScopedMount mount(target);
        mount.Check(::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr));
        return mount;
    }

    ScopedMount(ScopedMount&& other) noexcept
        : target_(std::move(other.target_)), mounted_(other.mounted_), error_(other.error_), handle_(other.handle_) {
        other.mounted_ = false;
        other.handle_ = -1;
    }
    ScopedMount& operator=(ScopedMount&&) = delete;
    ~ScopedMount() {
        // Through a handle of the mount itself: an engine that renamed a folder above it has
        // moved it away from the path it was made on.
        if (mounted_ && (handle_ < 0 || umount2(("/proc/self/fd/" + std::to_string(handle_)).c_str(), MNT_DETACH) != 0))
            umount2(target_.c_str(), MNT_DETACH);
        if (handle_ >= 0) close(handle_);
    }

    bool Mounted() const { return mounted_; }
    std::string Error() const { return "cannot mount on " + target_ + ": " + std::strerror(error_); }

private:
    explicit ScopedMount(std::string target) : target_(std::move(target)) {}
    void Check(int result) {
        mounted_ = result == 0;
        error_ = mounted_ ? 0 : errno;
        if (mounted_) handle_ = open(target_.c_str(), O_PATH | O_CLOEXEC);
    }

    std::string target_;
    bool mounted_ = false;
    int error_ = 0;
    int handle_ = -1;
};

// Moves this test process into a mount namespace of its own, once, so that the mounts a test makes
// are never seen by the rest of the machine and vanish with the process even if it dies. Empty
// when done, or the reason it could not be done (the mounts are then made where we are, and
// still undone at the end of each test).
inline std::string PrivateMountNamespace() {
    static const std::string reason = [] {
        if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making / private: ") + std::strerror(errno);
        return std::string();
    }();
    return reason;
}

// Runs `body` in a forked child and returns what it wrote to the pipe it is given (the child's
// verdict). The child ends with _exit, so nothing of the test's own state is torn down twice.
inline std::string RunInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string verdict;
        try {
            verdict = body();
        } catch (const std::exception& error) {
            verdict = std::string("child threw: ") + error.what();
        } catch (...) {
            verdict = "child threw";
        }
        const char* data = verdict.data();
        std::size_t left = verdict.size();
        while (left > 0) {
            const ssize_t put = write(fds[1], data, left);
            if (put <= 0) break;
            data += put;
            left -= static_cast<std::size_t>(put);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string verdict;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) verdict.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) verdict += " [child died with signal " + std::to_string(WTERMSIG(status)) + "]";
    return verdict;
}

// RunInChild in a child that has become uid and gid 65534 first (root passes every permission
// check, so a refusal must be met by another user); "SKIP <why>" when it could not.
inline std::string RunAsNobody(const std::function<std::string()>& body) {
    return RunInChild([&]() -> std::string {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            return std::string("SKIP cannot become uid 65534: ") + std::strerror(errno);
        return body();
    });
}

// `levels` folders named `name`, each inside the one before, below `top` (made too); created
// relative to open handles, since the path soon passes what the system resolves at once. Returns
// an open handle of the deepest folder (the caller closes it), or -1.
inline int MakeChain(const std::string& top, const std::string& name, int levels) {
    if (mkdir(top.c_str(), 0755) != 0) return -1;
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        if (mkdirat(fd, name.c_str(), 0755) != 0) {
            close(fd);
            return -1;
        }
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    return fd;
}

// Writes `bytes` to the file `name` in the folder `dirFd` and puts them on the device.
inline bool WriteFileAt(int dirFd, const std::string& name, const Bytes& bytes) {
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace vantor::testing
