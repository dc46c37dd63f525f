// The free-space wipe's services on POSIX: space queries, and a work folder reached only through
// its handle (openat, unlinkat, fsync on the descriptor).

#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace vantor::platform {

namespace {

Status ErrnoStatus() { return Status::Error(errno); }

// From the kernel's fs/ext4/ext4.h, which no user-space header carries.
constexpr unsigned long kExt4CheckpointIoctl = _IOW('f', 43, std::uint32_t);
constexpr std::uint32_t kExt4CheckpointZeroOut = 0x2;

// From xfsprogs' xfs_fs.h (xfslibs-dev), which the build does not otherwise need.
struct XfsReservedBlocks {
    std::uint64_t resblks;
    std::uint64_t resblksAvail;
};
constexpr unsigned long kXfsGetReservedBlocks = _IOR('X', 115, XfsReservedBlocks);
constexpr unsigned long kXfsMagic = 0x58465342;

void FillSpace(const struct statvfs& st, FreeSpace& space) {
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    space.blockSize = unit;
    space.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * unit;
    space.freeBytes = static_cast<std::uint64_t>(st.f_bfree) * unit;
    space.availableBytes = static_cast<std::uint64_t>(st.f_bavail) * unit;
    space.totalInodes = st.f_files;
    space.freeInodes = st.f_ffree;
}

void CloseQuietly(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Some file systems have nothing to sync for a folder and say so with EINVAL.
Status SyncDescriptor(int fd, bool folder) {
    if ((folder ? fsync(fd) : fdatasync(fd)) == 0) return Status::Ok();
    if (folder && errno == EINVAL) return Status::Ok();
    return ErrnoStatus();
}

}  // namespace

Status FreeSpaceOf(const std::string& path, FreeSpace& space) {
    struct statvfs st {};
    if (statvfs(path.c_str(), &st) != 0) return ErrnoStatus();
    FillSpace(st, space);
    return Status::Ok();
}

Status CreateEmptyFileAt(int folderFd, const std::string& name) {
    const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ErrnoStatus();
    return close(fd) == 0 ? Status::Ok() : ErrnoStatus();
}

Status DeleteFileAt(int folderFd, const std::string& name) {
    if (unlinkat(folderFd, name.c_str(), 0) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status SyncFolderAt(int folderFd) { return SyncDescriptor(folderFd, true); }

// ---- WorkFile ---------------------------------------------------------------------------------

WorkFile::~WorkFile() { CloseQuietly(fd_); }

WorkFile::WorkFile(WorkFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

WorkFile& WorkFile::operator=(WorkFile&& other) noexcept {
    if (this != &other) {
        CloseQuietly(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Status WorkFile::WriteAt(std::uint64_t offset, const void* data, std::size_t length, std::size_t& written) {
    written = 0;
    for (;;) {
        const ssize_t n = pwrite(fd_, data, length, static_cast<off_t>(offset));
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return Status::Ok();
        }
        if (errno != EINTR) return ErrnoStatus();
    }
}

Status WorkFile::StartWriteback(std::uint64_t offset, std::uint64_t length) {
    if (sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE) != 0)
        return ErrnoStatus();
    return Status::Ok();
}

Status WorkFile::AwaitWriteback(std::uint64_t offset, std::uint64_t length) {
    const unsigned flags = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), flags) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status WorkFile::SyncData() { return SyncDescriptor(fd_, false); }

Status WorkFile::SetDirect(bool on) {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0) return ErrnoStatus();
    if (fcntl(fd_, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status WorkFile::Close() {
    if (fd_ < 0) return Status::Ok();
    const int result = close(std::exchange(fd_, -1));
    return result == 0 ? Status::Ok() : ErrnoStatus();
}

// ---- WorkFolder -------------------------------------------------------------------------------

WorkFolder::~WorkFolder() { CloseQuietly(fd_); }

WorkFolder::WorkFolder(WorkFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        CloseQuietly(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Status WorkFolder::Open(const std::string& path, WorkFolder& folder) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    folder = WorkFolder();
    folder.fd_ = fd;
    return Status::Ok();
}

Status WorkFolder::MakeFolder(const std::string& name, WorkFolder& folder) const {
    if (mkdirat(fd_, name.c_str(), 0700) != 0) return ErrnoStatus();
    return OpenFolder(name, folder);
}

Status WorkFolder::OpenFolder(const std::string& name, WorkFolder& folder) const {
    const int fd = openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    folder = WorkFolder();
    folder.fd_ = fd;
    return Status::Ok();
}

Status WorkFolder::CreateFile(const std::string& name, WorkFile& file) const {
    const int fd = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ErrnoStatus();
    file = WorkFile();
    file.fd_ = fd;
    return Status::Ok();
}

Status WorkFolder::OpenFile(const std::string& name, WorkFile& file) const {
    const int fd = openat(fd_, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    file = WorkFile();
    file.fd_ = fd;
    return Status::Ok();
}

Status WorkFolder::CreateEmptyFile(const std::string& name) const { return CreateEmptyFileAt(fd_, name); }

Status WorkFolder::DeleteFile(const std::string& name) const { return DeleteFileAt(fd_, name); }

Status WorkFolder::RemoveFolder(const std::string& name) const {
    if (unlinkat(fd_, name.c_str(), AT_REMOVEDIR) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status WorkFolder::List(std::vector<DirEntry>& entries, std::size_t maxEntries) const {
    // The listing gets a descriptor of its own, so that reading it leaves this one unmoved.
    const int fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    DIR* dir = fdopendir(fd);
    if (!dir) {
        const Status failed = ErrnoStatus();
        close(fd);
        return failed;
    }
    errno = 0;
    std::size_t listed = 0;
    while (maxEntries == 0 || listed < maxEntries) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        DirEntry item;
        item.name = name;
        item.hidden = name.front() == '.';
        struct stat st {};
        if (fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            item.kind = S_ISDIR(st.st_mode)    ? EntryKind::Directory
                        : S_ISREG(st.st_mode)  ? EntryKind::Regular
                        : S_ISLNK(st.st_mode)  ? EntryKind::Symlink
                                               : EntryKind::Other;
        } else {
            item.kind = EntryKind::Missing;
        }
        entries.push_back(std::move(item));
        ++listed;
        errno = 0;
    }
    const int error = errno;
    closedir(dir);
    return Status::Error(error);
}

Status WorkFolder::SetMode(const std::string& name, unsigned mode) const {
    if (fchmodat(fd_, name.c_str(), static_cast<mode_t>(mode), 0) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status WorkFolder::Sync() const { return SyncFolderAt(fd_); }

Status WorkFolder::SyncFileSystem() const { return syncfs(fd_) == 0 ? Status::Ok() : ErrnoStatus(); }

Status WorkFolder::Space(FreeSpace& space) const {
    struct statvfs st {};
    if (fstatvfs(fd_, &st) != 0) return ErrnoStatus();
    FillSpace(st, space);
    return Status::Ok();
}

Status Ext4ReserveFile(int folderFd, std::string& file) {
    struct stat st {};
    if (fstat(folderFd, &st) != 0) return ErrnoStatus();
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        // ID PARENT MAJ:MIN ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
        std::istringstream fields(line);
        std::string id, parent, majMin;
        fields >> id >> parent >> majMin;
        if (majMin != device) continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source;
        tail >> type >> source;
        if (type != "ext4") return Status::Error(ENOENT);
        // The sysfs folder is named after the kernel's device name: /dev/mapper/x is dm-N.
        char resolved[PATH_MAX];
        const std::string node = realpath(source.c_str(), resolved) ? std::string(resolved) : source;
        file = "/sys/fs/ext4/" + node.substr(node.rfind('/') + 1) + "/reserved_clusters";
        return access(file.c_str(), F_OK) == 0 ? Status::Ok() : Status::Error(ENOENT);
    }
    return Status::Error(ENOENT);
}

Status ReadNumberFile(const std::string& path, std::uint64_t& value) {
    std::ifstream in(path);
    if (!in) return Status::Error(errno ? errno : ENOENT);
    if (!(in >> value)) return Status::Error(EINVAL);
    return Status::Ok();
}

Status WriteNumberFile(const std::string& path, std::uint64_t value) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    const std::string text = std::to_string(value) + "\n";
    const ssize_t n = write(fd, text.data(), text.size());
    const int error = errno;
    close(fd);
    if (n < 0) return Status::Error(error);
    return n == static_cast<ssize_t>(text.size()) ? Status::Ok() : Status::Error(EIO);
}

Status CheckpointJournal(int folderFd, bool zeroOut) {
    std::uint32_t flags = zeroOut ? kExt4CheckpointZeroOut : 0;
    if (ioctl(folderFd, kExt4CheckpointIoctl, &flags) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status HiddenReserve(int folderFd, std::uint64_t& bytes, bool& uncounted) {
    bytes = 0;
    uncounted = false;
    struct statfs fs {};
    if (fstatfs(folderFd, &fs) != 0) return ErrnoStatus();
    if (static_cast<unsigned long>(fs.f_type) != kXfsMagic) return Status::Ok();
    uncounted = true;
    XfsReservedBlocks reserve{};
    if (ioctl(folderFd, kXfsGetReservedBlocks, &reserve) == 0) {
        bytes = reserve.resblks * static_cast<std::uint64_t>(fs.f_bsize);
        return Status::Ok();
    }
    // Without the right to ask, the pool XFS sets up at every mount.
    const std::uint64_t blocks = std::min<std::uint64_t>(static_cast<std::uint64_t>(fs.f_blocks) / 20, 8192);
    bytes = blocks * static_cast<std::uint64_t>(fs.f_bsize);
    return Status::Ok();
}

}  // namespace vantor::platform
