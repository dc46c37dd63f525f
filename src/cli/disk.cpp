#include "cli/disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace vantor::cli {

std::string AbsolutePath(const std::string& path) {
    if (path.front() == platform::kSeparator) return path;
    std::string cwd(4096, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) return path;
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(cwd.find('\0'));
    return platform::JoinPath(cwd, path);
}

bool SamePath(const std::string& a, const std::string& b) {
    return platform::StripTrailingSeparator(a) == platform::StripTrailingSeparator(b);
}

std::uint64_t SizeOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool IsSystemRoot(const std::string& path) {
    struct stat root {};
    struct stat item {};
    return ::stat("/", &root) == 0 && ::lstat(path.c_str(), &item) == 0 && root.st_dev == item.st_dev &&
           root.st_ino == item.st_ino;
}

bool DeviceBusy(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EBUSY;
}

void RestoreLength(const std::string& path, const struct stat& before) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == before.st_dev && now.st_ino == before.st_ino &&
        now.st_size > before.st_size)
        (void)::ftruncate(fd, before.st_size);
    ::close(fd);
}

}  // namespace vantor::cli
