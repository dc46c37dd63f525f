// The free-space wipe's services on POSIX: space queries, and files and folders it makes and
// removes only through the handle of the folder that holds them (openat, linkat, unlinkat, fsync
// on the descriptor), never through a path.

#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace vantor::platform {

namespace {

// Provides the POSIX calls a free-space wipe uses: space figures from statvfs, plus files and
// folders that are made, opened, listed, linked, locked and synced through the descriptor of the
// folder holding them. Named files are created with O_EXCL and O_NOFOLLOW, so a name that already
// exists, or is a symbolic link, is refused. Wrappers turn a failing call into Status::Error
// carrying the errno it left, and success into Status::Ok. Folder and File hold the descriptors,
// and the helpers only read them through Descriptor() or hand a new one over. Alongside sit ext4
// and XFS queries for journal checkpoints and for space the file system holds back from its free
// count.
Status ErrnoStatus() { return Status::Error(errno); }

// From the kernel's fs/ext4/ext4.h, which no user-space header carries.
constexpr unsigned long kExt4CheckpointIoctl = _IOW('f', 43, std::uint32_t);
// The flag CheckpointJournal passes to that ioctl when zeroOut is set; otherwise it passes 0.
constexpr std::uint32_t kExt4CheckpointZeroOut = 0x2;

// From xfsprogs' xfs_fs.h (xfslibs-dev), which the build does not otherwise need.
struct XfsReservedBlocks {
    // Blocks held back, which HiddenReserve turns into bytes by multiplying with the file system's
    // block size.
    std::uint64_t resblks;
    // Filled by the kernel but not read here.
    std::uint64_t resblksAvail;
};
constexpr unsigned long kXfsGetReservedBlocks = _IOR('X', 115, XfsReservedBlocks);
// Compared with statfs's f_type to decide which file system's own query applies.
constexpr unsigned long kXfsMagic = 0x58465342;
constexpr unsigned long kExt4Magic = 0xEF53;

// Flags for opening a folder by name: a symbolic link or a non-folder in its place fails instead
// of being followed, and the descriptor is not inherited across exec.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

void FillSpace(const struct statvfs& st, FreeSpace& space) {
    // Counts are scaled by the fragment size, or by the block size when that is 0; for example,
    // 1000 blocks of 4096 bytes give totalBytes 4,096,000. freeBytes includes blocks only root may
    // use, and availableBytes leaves them out.
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    space.blockSize = unit;
    space.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * unit;
    space.freeBytes = static_cast<std::uint64_t>(st.f_bfree) * unit;
    space.availableBytes = static_cast<std::uint64_t>(st.f_bavail) * unit;
    space.totalInodes = st.f_files;
    space.freeInodes = st.f_ffree;
}

// Some file systems have nothing to sync for a folder and say so with EINVAL.
Status SyncDescriptor(int fd, bool folder) {
    // Files get fdatasync, which flushes the data and only the metadata needed to read it back.
    // Folders get a full fsync.
    if ((folder ? fsync(fd) : fdatasync(fd)) == 0) return Status::Ok();
    if (folder && errno == EINVAL) return Status::Ok();
    return ErrnoStatus();
}

Status AdoptFile(int fd, File& file) {
    // Takes the raw result of an open call: a negative value means it failed and errno still holds
    // the reason, so nothing may run between that call and this check.
    if (fd < 0) return ErrnoStatus();
    file.Adopt(fd, false);
    return Status::Ok();
}

Status AdoptFolder(int fd, Folder& folder) {
    // The output Folder is assigned only when the open succeeded and is left untouched otherwise.
    if (fd < 0) return ErrnoStatus();
    folder = Folder(fd);
    return Status::Ok();
}

// The sysfs folder of the ext4 file system holding `fd`, found through /proc/self/mountinfo: it
// is named after the kernel's device name (/dev/mapper/x is dm-N).
Status Ext4SysfsFolder(int fd, std::string& folder) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return ErrnoStatus();
    for (const MountFacts& mount : ListMounts()) {
        // The mount is matched by the device number of the file system holding fd.
        if (makedev(mount.major, mount.minor) != st.st_dev) continue;
        // The first mount on that device decides: a file system other than ext4 gives ENOENT.
        if (mount.fsType != "ext4") return Status::Error(ENOENT);
        char resolved[PATH_MAX];
        // Resolves links such as /dev/mapper names to the kernel's node; a source that cannot be
        // resolved is used as written.
        const std::string node = realpath(mount.source.c_str(), resolved) ? std::string(resolved) : mount.source;
        // Keeps the part after the last slash, so /dev/dm-2 gives /sys/fs/ext4/dm-2, and a source
        // with no slash is taken whole.
        folder = "/sys/fs/ext4/" + node.substr(node.rfind('/') + 1);
        return Status::Ok();
    }
    return Status::Error(ENOENT);
}

Status ReadNumberFile(const std::string& path, std::uint64_t& value) {
    std::ifstream in(path);
    if (!in) return Status::Error(ENOENT);
    // ENOENT means the file cannot be opened, and EINVAL means no number can be read from its
    // start.
    if (!(in >> value)) return Status::Error(EINVAL);
    return Status::Ok();
}

}  // namespace

Status FreeSpaceOf(const std::string& path, FreeSpace& space) {
    struct statvfs st {};
    // Works from a path, which statvfs follows through symbolic links, unlike the descriptor-based
    // calls in this file.
    if (statvfs(path.c_str(), &st) != 0) return ErrnoStatus();
    FillSpace(st, space);
    return Status::Ok();
}

Status SpaceOf(const Folder& folder, FreeSpace& space) {
    struct statvfs st {};
    // The same figures through the folder's descriptor, so they belong to the file system the
    // folder was opened on.
    if (fstatvfs(folder.Descriptor(), &st) != 0) return ErrnoStatus();
    FillSpace(st, space);
    return Status::Ok();
}

Status CreateEmptyFileAt(int folderFd, const std::string& name) {
    // O_EXCL makes an existing name fail with EEXIST, and O_NOFOLLOW refuses a symbolic link in
    // its place. The file is closed at once, and a failing close is reported.
    const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ErrnoStatus();
    return close(fd) == 0 ? Status::Ok() : ErrnoStatus();
}

Status DeleteFileAt(int folderFd, const std::string& name) {
    // Flags 0 is unlinkat without AT_REMOVEDIR, so a folder name fails instead of being removed.
    if (unlinkat(folderFd, name.c_str(), 0) != 0) return ErrnoStatus();
    return Status::Ok();
}

// Makes the folder's entry changes durable; EINVAL from a file system with nothing to sync counts
// as success.
Status SyncFolderAt(int folderFd) { return SyncDescriptor(folderFd, true); }

Status MakeFolderIn(const Folder& parent, const std::string& name, Folder& made) {
    // The mode 0700 is further narrowed by the umask. The new folder is then opened through the
    // parent's descriptor with the same flags as OpenFolderIn.
    if (mkdirat(parent.Descriptor(), name.c_str(), 0700) != 0) return ErrnoStatus();
    return OpenFolderIn(parent, name, made);
}

Status OpenFolderIn(const Folder& parent, const std::string& name, Folder& folder) {
    return AdoptFolder(openat(parent.Descriptor(), name.c_str(), kFolderFlags), folder);
}

Status CreateFileIn(const Folder& folder, const std::string& name, File& file) {
    return AdoptFile(
        openat(folder.Descriptor(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600), file);
}

Status CreateUnnamedFileIn(const Folder& folder, File& file) {
    // O_TMPFILE makes a file with no name in the folder's file system, which vanishes on close
    // unless LinkOpenFile gives it one. Leaving out O_EXCL is what keeps it linkable.
    return AdoptFile(openat(folder.Descriptor(), ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600), file);
}

Status LinkOpenFile(const File& file, const Folder& folder, const std::string& name) {
    // Without CAP_DAC_READ_SEARCH, AT_EMPTY_PATH is refused; the descriptor's entry in /proc is
    // the documented way for everyone else.
    if (linkat(file.Descriptor(), "", folder.Descriptor(), name.c_str(), AT_EMPTY_PATH) == 0) return Status::Ok();
    // Only ENOENT and EPERM lead to the /proc route; any other error is returned as is.
    if (errno != ENOENT && errno != EPERM) return ErrnoStatus();
    const std::string self = "/proc/self/fd/" + std::to_string(file.Descriptor());
    // AT_SYMLINK_FOLLOW makes linkat link the file the /proc entry points at, not the entry
    // itself.
    if (linkat(AT_FDCWD, self.c_str(), folder.Descriptor(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status OpenFileIn(const Folder& folder, const std::string& name, bool write, File& file) {
    // O_NONBLOCK keeps opening a FIFO or device node from waiting before the type check. Anything
    // but a regular file is closed and refused with EINVAL.
    const int flags = (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = openat(folder.Descriptor(), name.c_str(), flags);
    if (fd < 0) return ErrnoStatus();
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Status::Error(EINVAL);
    }
    file.Adopt(fd, false);
    return Status::Ok();
}

Status CreateEmptyFileIn(const Folder& folder, const std::string& name) {
    return CreateEmptyFileAt(folder.Descriptor(), name);
}

Status LinkIn(const Folder& fromFolder, const std::string& from, const Folder& toFolder, const std::string& to) {
    // With flags 0, a symbolic link named by from is linked itself, not its target, and an
    // existing name at to fails with EEXIST.
    if (linkat(fromFolder.Descriptor(), from.c_str(), toFolder.Descriptor(), to.c_str(), 0) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status ListSome(const Folder& folder, std::vector<DirEntry>& entries, std::size_t maxEntries) {
    // A listing of its own from the top, so that reading it leaves the handle unmoved.
    const int fd = openat(folder.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    // On success the DIR takes over fd and closedir closes it. On failure fd is still open and is
    // closed here.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        const Status failed = ErrnoStatus();
        close(fd);
        return failed;
    }
    Status status = Status::Ok();
    std::size_t listed = 0;
    // A maxEntries of 0 means no limit. Otherwise the listing stops after that many entries, and
    // the skipped . and .. entries do not count.
    while (maxEntries == 0 || listed < maxEntries) {
        // readdir signals both the end and a failure with null, so clearing errno first tells them
        // apart.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0) status = ErrnoStatus();
            break;
        }
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
        DirEntry item;
        item.name = raw;
        item.hidden = raw[0] == '.';
        struct stat st {};
        // Each name is examined without following links, through the folder's own descriptor. A
        // name that vanished since readdir, or cannot be examined, is marked Missing.
        if (fstatat(folder.Descriptor(), raw, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            item.kind = S_ISDIR(st.st_mode)    ? EntryKind::Directory
                        : S_ISREG(st.st_mode)  ? EntryKind::Regular
                        : S_ISLNK(st.st_mode)  ? EntryKind::Symlink
                                               : EntryKind::Other;
        } else {
            item.kind = EntryKind::Missing;
        }
        entries.push_back(std::move(item));
        ++listed;
    }
    closedir(dir);
    return status;
}

Status SetModeIn(const Folder& folder, const std::string& name, std::uint32_t mode) {
    if (fchmodat(folder.Descriptor(), name.c_str(), static_cast<mode_t>(mode), 0) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status SyncFileSystemOf(const Folder& folder) {
    // Flushes every dirty file of the file system the folder is on, not just the folder.
    return syncfs(folder.Descriptor()) == 0 ? Status::Ok() : ErrnoStatus();
}

Status TryLockFile(const File& file) {
    // Takes an exclusive flock without waiting: a lock held elsewhere gives EBUSY, and other
    // errors pass through. The lock lasts as long as the open file does.
    if (flock(file.Descriptor(), LOCK_EX | LOCK_NB) == 0) return Status::Ok();
    return Status::Error(errno == EWOULDBLOCK ? EBUSY : errno);
}

std::uint32_t EffectiveUser() { return static_cast<std::uint32_t>(geteuid()); }

Status OwnerOf(int fd, std::uint32_t& owner) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return ErrnoStatus();
    owner = static_cast<std::uint32_t>(st.st_uid);
    return Status::Ok();
}

std::uint64_t ProcessId() { return static_cast<std::uint64_t>(getpid()); }

Status SetDirectWrites(File& file, bool on) {
    const int flags = fcntl(file.Descriptor(), F_GETFL);
    if (flags < 0) return ErrnoStatus();
    // Writes the flags back with only O_DIRECT changed, so the other status flags survive.
    if (fcntl(file.Descriptor(), F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status StartWriteback(const File& file, std::uint64_t offset, std::uint64_t length) {
    // Starts writeback of the range's dirty pages and returns without waiting. A length of 0 means
    // up to the end of the file.
    if (sync_file_range(file.Descriptor(), static_cast<off_t>(offset), static_cast<off_t>(length),
                        SYNC_FILE_RANGE_WRITE) != 0)
        return ErrnoStatus();
    return Status::Ok();
}

Status AwaitWriteback(const File& file, std::uint64_t offset, std::uint64_t length) {
    // Waits for writeback already running, starts it for whatever is still dirty, then waits for
    // that too, so the range's data has been written when this returns. File metadata is not
    // flushed by this call.
    const unsigned flags = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(file.Descriptor(), static_cast<off_t>(offset), static_cast<off_t>(length), flags) != 0)
        return ErrnoStatus();
    return Status::Ok();
}

Status CheckpointJournal(int folderFd, bool zeroOut) {
    std::uint32_t flags = zeroOut ? kExt4CheckpointZeroOut : 0;
    // The ioctl goes to any descriptor on the file system. A kernel or file system without it
    // fails with that errno.
    if (ioctl(folderFd, kExt4CheckpointIoctl, &flags) != 0) return ErrnoStatus();
    return Status::Ok();
}

// For XFS this reports the held-back blocks as bytes and sets uncounted. For any other file system
// it reports 0 and false, with Ok.
Status HiddenReserve(int folderFd, std::uint64_t& bytes, bool& uncounted) {
    bytes = 0;
    uncounted = false;
    struct statfs fs {};
    if (fstatfs(folderFd, &fs) != 0) return ErrnoStatus();
    if (static_cast<unsigned long>(fs.f_type) != kXfsMagic) return Status::Ok();
    uncounted = true;
    XfsReservedBlocks reserve{};
    // The exact pool size from the ioctl, counted in file-system blocks.
    if (ioctl(folderFd, kXfsGetReservedBlocks, &reserve) == 0) {
        bytes = reserve.resblks * static_cast<std::uint64_t>(fs.f_bsize);
        return Status::Ok();
    }
    // Without the right to ask, the pool XFS sets up at every mount.
    const std::uint64_t blocks = std::min<std::uint64_t>(static_cast<std::uint64_t>(fs.f_blocks) / 20, 8192);
    bytes = blocks * static_cast<std::uint64_t>(fs.f_bsize);
    return Status::Ok();
}

// For ext4, reports the sysfs reserved_clusters count times the fragment size; any other file
// system gives 0 with Ok. A missing sysfs folder or file is returned as an error, not as 0.
Status Ext4ReservedBytes(int folderFd, std::uint64_t& bytes) {
    bytes = 0;
    struct statfs fs {};
    if (fstatfs(folderFd, &fs) != 0) return ErrnoStatus();
    if (static_cast<unsigned long>(fs.f_type) != kExt4Magic) return Status::Ok();
    std::string folder;
    if (Status found = Ext4SysfsFolder(folderFd, folder); !found.ok()) return found;
    std::uint64_t clusters = 0;
    if (Status read = ReadNumberFile(folder + "/reserved_clusters", clusters); !read.ok()) return read;
    struct statvfs st {};
    if (fstatvfs(folderFd, &st) != 0) return ErrnoStatus();
    // For example, 4096 clusters at 4096 bytes each give 16,777,216 bytes.
    bytes = clusters * static_cast<std::uint64_t>(st.f_frsize ? st.f_frsize : st.f_bsize);
    return Status::Ok();
}

}  // namespace vantor::platform
