#pragma once
// Helpers of the shredder's tests: a stand-in for an external shredding command, a guard for the
// current folder, a record of which items were overwritten and which were removed, and a watch on
// what happens to the entries of a folder.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "support/fixtures.h"

namespace vantor::testing {

// A script that appends each of its arguments, one per line, to a log and touches nothing else.
// Commands are started and not awaited, so a test polls for the lines, within a bound.
class CommandRecorder {
public:
    explicit CommandRecorder(const TempDir& dir) : script_(dir / "record.sh"), log_(dir / "record.log") {
        WriteFileText(script_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log_ + "'\n");
        chmod(script_.c_str(), 0755);
    }

    std::string Template() const { return script_ + " %s"; }
    // The log, for another script that records the same way.
    const std::string& Log() const { return log_; }

    // The lines recorded so far, sorted, without waiting for more.
    std::vector<std::string> LinesNow() const {
        std::vector<std::string> lines = Read();
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The recorded lines, sorted, once at least `count` are there (or 10 s have passed), plus a
    // short grace so that a command started in excess shows up too.
    std::vector<std::string> Lines(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Read().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return LinesNow();
    }

private:
    std::vector<std::string> Read() const {
        std::vector<std::string> lines;
        if (!PathExists(log_)) return lines;
        const Bytes bytes = ReadFileBytes(log_);
        std::string line;
        for (std::uint8_t byte : bytes) {
            if (byte == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(byte);
            }
        }
        return lines;
    }

    std::string script_;
    std::string log_;
};

// Programs that cannot be started, in `dir`: one that is not there and one that may not be run.
inline std::vector<std::string> ProgramsThatCannotStart(const TempDir& dir) {
    const std::string notExecutable = dir / "not-executable";
    WriteFileText(notExecutable, "#!/bin/sh\n");
    chmod(notExecutable.c_str(), 0644);
    return {dir / "no-such-program", notExecutable};
}

// Started commands inherit the current folder: a test moves into a scratch folder so that a
// command that reached a shell would leave its traces where the test looks.
class CurrentDirGuard {
public:
    explicit CurrentDirGuard(const std::string& path) {
        char* old = getcwd(nullptr, 0);
        if (old) old_ = old;
        free(old);
        if (chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
    }
    ~CurrentDirGuard() {
        if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_;
    }

private:
    std::string old_;
};

// The items whose overwrite began (the first pass of each), in order.
inline void RecordOverwrites(TShredder& shredder, std::vector<std::string>& overwritten) {
    shredder.OnStartingFileOverwritePass = [&overwritten](TShredder&, const std::string& item,
                                                          std::int32_t pass, std::int32_t) {
        if (pass == 1) overwritten.push_back(item);
    };
}

// The order in which watched entries disappear (and, where asked, are renamed). One inotify
// instance queues the events of all its watches in the order they happened, and the removal of an
// inode is seen whatever names it was renamed to before.
class EntryWatch {
public:
    EntryWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~EntryWatch() {
        if (fd_ >= 0) close(fd_);
    }
    EntryWatch(const EntryWatch&) = delete;
    EntryWatch& operator=(const EntryWatch&) = delete;

    void Watch(const std::string& path, const std::string& label, bool renames = false) {
        const int wd = inotify_add_watch(fd_, path.c_str(), IN_DELETE_SELF | (renames ? IN_MOVE_SELF : 0u));
        if (wd < 0) ADD_FAILURE() << "cannot watch " << path;
        labels_[wd] = label;
    }

    // Since the last call, in order: the label of each entry removed, and the label followed by
    // " renamed" for each rename of an entry watched for renames.
    std::vector<std::string> Events() {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got <= 0) break;
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if ((event->mask & IN_MOVE_SELF) != 0) events.push_back(labels_[event->wd] + " renamed");
                if ((event->mask & IN_DELETE_SELF) != 0) events.push_back(labels_[event->wd]);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    int fd_;
    std::map<int, std::string> labels_;
};

// "moved NAME", "deleted NAME", "opened NAME", "listed NAME" (a subfolder opened) and "changed
// NAME" for the entries of one folder, in the order the kernel saw them. Events on the watched
// folder itself (its own listing, its sync) are left out.
class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_DELETE | IN_OPEN | IN_MODIFY | IN_ATTRIB), 0)
            << folder;
    }
    ~FolderWatch() {
        if (fd_ >= 0) close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    std::vector<std::string> Events() {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                if (event->len == 0) continue;
                const std::string name = event->name;
                if (event->mask & IN_MOVED_TO) events.push_back("moved " + name);
                if (event->mask & IN_DELETE) events.push_back("deleted " + name);
                if (event->mask & IN_OPEN) events.push_back(((event->mask & IN_ISDIR) ? "listed " : "opened ") + name);
                if (event->mask & (IN_MODIFY | IN_ATTRIB)) events.push_back("changed " + name);
            }
        }
        return events;
    }

private:
    int fd_;
};

// Names of `folder` in the order its file system lists them.
inline std::vector<std::string> ListedNames(const std::string& folder) {
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(folder, "*", entries);
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
}

}  // namespace vantor::testing
