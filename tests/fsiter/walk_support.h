#pragma once
// Helpers shared by the iterator tests: draining a walk, the order a folder is really listed in,
// a working folder for relative start paths, and a walk run as an unprivileged user.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantor::testing {

// Calls next() until it returns the empty string; stops at `limit` so a walk that never ends
// fails the test instead of hanging it.
inline std::vector<std::string> Drain(const std::function<std::string()>& next, std::size_t limit = 10000) {
    std::vector<std::string> out;
    for (std::string item = next(); !item.empty() && out.size() < limit; item = next())
        out.push_back(item);
    return out;
}

inline std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The names of a folder in the order readdir gives them: the order a walk must keep.
inline std::vector<std::string> ReaddirOrder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) throw std::runtime_error("cannot list " + folder);
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Changes the working folder for the life of the object.
class ScopedWorkingDir {
public:
    explicit ScopedWorkingDir(const std::string& folder) : saved_(open(".", O_RDONLY | O_DIRECTORY)) {
        if (saved_ < 0 || chdir(folder.c_str()) != 0) throw std::runtime_error("cannot enter " + folder);
    }
    ~ScopedWorkingDir() {
        if (fchdir(saved_) != 0) std::abort();
        close(saved_);
    }
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    int saved_;
};

// Runs `walk` in a child process that has dropped to uid and gid 65534 (root reads any folder
// whatever its mode, so an unreadable folder needs another user) and returns the lines it
// produced; nothing when the child could not drop its rights or did not finish.
inline std::optional<std::vector<std::string>> WalkAsNobody(const std::function<std::vector<std::string>()>& walk) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(pipeFds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        std::string text;
        for (const std::string& line : walk()) text += line + '\n';
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = write(pipeFds[1], data, left);
            if (written <= 0) _exit(3);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace vantor::testing
