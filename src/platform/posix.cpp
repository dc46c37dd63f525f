// The platform layer on Linux. Every function reports errno in its Status and never throws.
//
// Two rules are enforced here rather than left to the kernel, because root passes every
// permission check: a regular file without owner write permission counts as read-only (no
// writing, no deleting), and a regular file that someone else holds an flock on is in use (no
// opening, renaming or deleting).

#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

// The process environment, handed unchanged to every program started below so that it sees the
// host's variables.
extern char** environ;

namespace vantor::platform {

namespace {

// All three write bits: marking an entry read-only removes every one of them, while clearing
// read-only adds back only the owner's bit.
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Every trailing '/' goes before an lstat: "link/" would otherwise name the link's target.
std::string WithoutTrailingSeparators(const std::string& path) {
    // The loop stops at length 1, so "/" stays "/" and "a//" becomes "a".
    std::string::size_type end = path.size();
    while (end > 1 && path[end - 1] == kSeparator) --end;
    return path.substr(0, end);
}

// The trailing separators are stripped so that the entry itself is looked at, never a link's
// target.
bool LstatEntry(const std::string& path, struct stat& st) {
    return lstat(WithoutTrailingSeparators(path).c_str(), &st) == 0;
}

EntryKind KindOfMode(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG: return EntryKind::Regular;
        case S_IFDIR: return EntryKind::Directory;
        case S_IFLNK: return EntryKind::Symlink;
        case S_IFIFO: return EntryKind::Fifo;
        case S_IFSOCK: return EntryKind::Socket;
        case S_IFBLK: return EntryKind::BlockDevice;
        case S_IFCHR: return EntryKind::CharDevice;
        default: return EntryKind::Other;
    }
}

// DT_UNKNOWN, which some file systems report for every entry, lands in Other; ReadFolder can then
// ask lstat for the real kind.
EntryKind KindOfDirentType(unsigned char type) {
    switch (type) {
        case DT_REG: return EntryKind::Regular;
        case DT_DIR: return EntryKind::Directory;
        case DT_LNK: return EntryKind::Symlink;
        case DT_FIFO: return EntryKind::Fifo;
        case DT_SOCK: return EntryKind::Socket;
        case DT_BLK: return EntryKind::BlockDevice;
        case DT_CHR: return EntryKind::CharDevice;
        default: return EntryKind::Other;
    }
}

bool IsHiddenName(const std::string& name) {
    // "." and ".." are not counted as hidden; any other name beginning with a dot is, so
    // ".profile" is hidden but "a.b" is not.
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

bool IsReadOnlyRegular(const struct stat& st) {
    // Only the owner's write bit counts: a 0466 file is read-only here, even though group and
    // others may write it.
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Whether another holder has an flock on the regular file at `path`. Our own probe descriptor is
// a separate open file description, so it conflicts even with a lock held by this process. A file
// that cannot be opened for the probe is reported as not locked: the real operation then fails
// or succeeds on its own terms.
bool LockedByAnother(const std::string& path) {
    // O_NONBLOCK keeps the probe from hanging, and O_NOFOLLOW keeps it from reaching through a
    // link.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool locked = false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A successful probe lock is dropped at once so the probe leaves nothing behind. Only
        // EWOULDBLOCK means "held by someone"; any other flock error counts as not locked.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) flock(fd, LOCK_UN);
        else locked = errno == EWOULDBLOCK;
    }
    close(fd);
    return locked;
}

// The refusals shared by rename and delete of a regular file.
Status CheckNotInUse(const std::string& path, const struct stat& st) {
    // Entries that are not regular files are never reported as in use.
    if (S_ISREG(st.st_mode) && LockedByAnother(path)) return Status::Error(EBUSY);
    return Status::Ok();
}

// The result is ORed into the open flags; None adds nothing.
int WriteThroughFlag(WriteThrough mode) {
    switch (mode) {
        case WriteThrough::DataSync: return O_DSYNC;
        case WriteThrough::Direct: return O_DIRECT;
        case WriteThrough::None: break;
    }
    return 0;
}

// It has to be called straight after the failing call, before anything else can overwrite errno.
Status ErrnoStatus() { return Status::Error(errno); }

}  // namespace

// ---- paths ------------------------------------------------------------------------------------

std::string FolderPart(const std::string& path) {
    // The separator is kept: "dir/file" gives "dir/", and a bare "file" gives an empty string.
    std::string::size_type slash = path.rfind(kSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
    std::string::size_type slash = path.rfind(kSeparator);
    // A path ending in a separator, such as "dir/", gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // No separator is doubled and none is added to an empty folder: ("", "x") gives "x", ("a/",
    // "x") gives "a/x", and ("a", "x") gives "a/x".
    if (folder.empty() || folder.back() == kSeparator) return folder + name;
    return folder + kSeparator + name;
}

std::string StripTrailingSeparator(const std::string& path) {
    // Paths of two characters or fewer are left alone, so "/" and "a/" come back unchanged, while
    // "/a/" becomes "/a". Only one separator is removed.
    if (path.size() > 2 && path.back() == kSeparator) return path.substr(0, path.size() - 1);
    return path;
}

// ---- attributes -------------------------------------------------------------------------------

std::uint32_t GetAttributes(const std::string& path) {
    struct stat st {};
    // Any entry lstat cannot see, for whatever reason, yields kInvalidAttributes rather than an
    // error code.
    if (!LstatEntry(path, st)) return kInvalidAttributes;
    std::uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= faDirectory;
    // Unlike IsReadOnlyRegular, this test applies to every kind of entry, folders included.
    if ((st.st_mode & S_IWUSR) == 0) attributes |= faReadOnly;
    if (IsHiddenName(NamePart(WithoutTrailingSeparators(path)))) attributes |= faHidden;
    return attributes;
}

Status SetAttributes(const std::string& path, std::uint32_t attributes) {
    const std::string entry = WithoutTrailingSeparators(path);
    struct stat st {};
    if (lstat(entry.c_str(), &st) != 0) return ErrnoStatus();
    // Links, devices, FIFOs and sockets are left untouched, and that still counts as success.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return Status::Ok();
    const mode_t permissions = st.st_mode & 07777;
    // Example: 0664 made read-only becomes 0444; 0444 with read-only cleared becomes 0644. When
    // the mode already matches, nothing is changed.
    const mode_t wanted = (attributes & faReadOnly) ? (permissions & ~kAnyWrite) : (permissions | S_IWUSR);
    if (wanted == permissions) return Status::Ok();
    // AT_SYMLINK_NOFOLLOW: should the entry have been swapped for a link since the lstat, the
    // change fails instead of reaching the link's target.
    if (fchmodat(AT_FDCWD, entry.c_str(), wanted, AT_SYMLINK_NOFOLLOW) != 0) return ErrnoStatus();
    return Status::Ok();
}

bool FileExists(const std::string& path) {
    EntryKind kind = KindOf(path);
    // Links, FIFOs, devices and sockets all count as existing files; only a missing entry or a
    // folder does not.
    return kind != EntryKind::Missing && kind != EntryKind::Directory;
}

EntryKind KindOf(const std::string& path) {
    struct stat st {};
    if (!LstatEntry(path, st)) return EntryKind::Missing;
    return KindOfMode(st.st_mode);
}

// ---- folder listing ---------------------------------------------------------------------------

bool MatchesMask(const std::string& name, const std::string& mask) {
    // Both masks accept every name, including names without a dot. Matching is case-sensitive, and
    // '?' matches exactly one character.
    if (mask == "*" || mask == "*.*") return true;
    // Greedy match with one back-tracking point, the last '*' seen: linear for the usual masks.
    std::size_t n = 0, m = 0;
    // starMask is where the last '*' sits in the mask; starName is how many name characters it
    // currently swallows.
    std::size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            // On a mismatch after a '*', the star takes one more character and matching resumes
            // after it. Tracing "ab.txt" against "*.txt": the star takes "a", then "ab", then
            // ".txt" matches to the end.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

namespace {

// Reads every entry of the open folder `fd` (which the reading takes over and closes), "." and
// ".." left out, the names that `mask` keeps. Where the directory entry does not tell the kind,
// `statUnknown` asks lstat; otherwise the kind stays Other for the caller to look up.
Status ReadFolder(int fd, const std::string& mask, bool statUnknown, std::vector<DirEntry>& entries) {
    // If fdopendir fails the descriptor is still ours, so it is closed here to keep the promise
    // that the reading takes it over.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        Status status = ErrnoStatus();
        close(fd);
        return status;
    }
    // The catch-all masks skip MatchesMask for each entry.
    const bool everything = mask == "*" || mask == "*.*";
    Status status;
    for (;;) {
        // errno is cleared first because readdir returns null both at the end and on error, and
        // only errno tells the two apart.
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
        // The mask is applied to the name before any lstat, so entries that are rejected cost no
        // system call.
        if (!everything && !MatchesMask(item.name, mask)) continue;
        item.hidden = raw[0] == '.';
        item.kind = KindOfDirentType(entry->d_type);
        if (entry->d_type == DT_UNKNOWN && statUnknown) {
            struct stat st {};
            // The lookup is relative to the open folder and does not follow links. An entry that
            // vanished since readdir is reported as Missing.
            item.kind = fstatat(dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOfMode(st.st_mode)
                                                                                : EntryKind::Missing;
        }
        entries.push_back(std::move(item));
    }
    // closedir also closes the descriptor that fdopendir took over.
    closedir(dir);
    return status;
}

}  // namespace

Status ListFolder(const std::string& folder, const std::string& mask, std::vector<DirEntry>& entries) {
    // O_NOFOLLOW: a folder swapped for a link since the caller looked at it is not entered.
    int fd = open(WithoutTrailingSeparators(folder).c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    // By name, entries of unknown kind are looked up at once, because the caller may not hold the
    // folder open afterwards.
    return ReadFolder(fd, mask, true, entries);
}

// ---- open files -------------------------------------------------------------------------------

File::~File() { Close(); }

// The moved-from object is left with fd_ -1, so its destructor's Close does nothing.
File::File(File&& other) noexcept : fd_(other.fd_), blockDevice_(other.blockDevice_) {
    other.fd_ = -1;
    other.blockDevice_ = false;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // Any descriptor this object already held is closed before it takes over the other's.
        Close();
        fd_ = other.fd_;
        blockDevice_ = other.blockDevice_;
        other.fd_ = -1;
        other.blockDevice_ = false;
    }
    return *this;
}

Status File::Size(std::uint64_t& size) const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return ErrnoStatus();
    // A block device's stat size does not give its capacity, so the kernel is asked for the byte
    // count.
    if (S_ISBLK(st.st_mode)) {
        std::uint64_t bytes = 0;
        if (ioctl(fd_, BLKGETSIZE64, &bytes) != 0) return ErrnoStatus();
        size = bytes;
    } else {
        size = static_cast<std::uint64_t>(st.st_size);
    }
    return Status::Ok();
}

Status File::WriteAt(std::uint64_t offset, const void* data, std::size_t length, std::size_t& written) {
    written = 0;
    for (;;) {
        // A single pwrite: a short write is reported through `written` and not repeated here, so
        // the caller loops. Only EINTR is retried.
        ssize_t result = pwrite(fd_, data, length, static_cast<off_t>(offset));
        if (result >= 0) {
            written = static_cast<std::size_t>(result);
            return Status::Ok();
        }
        if (errno != EINTR) return ErrnoStatus();
    }
}

Status File::SyncData() {
    if (fdatasync(fd_) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status File::Truncate(std::uint64_t length) {
    if (ftruncate(fd_, static_cast<off_t>(length)) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status File::SetTimes(std::int64_t secondsSinceEpoch) {
    // Access and modification times both become the same whole second, with zero nanoseconds.
    const timespec when{static_cast<time_t>(secondsSinceEpoch), 0};
    const timespec times[2] = {when, when};
    if (futimens(fd_, times) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status File::ReadAt(std::uint64_t offset, void* data, std::size_t length, std::size_t& got) const {
    got = 0;
    for (;;) {
        // A result of 0 with `got` 0 means the offset is at or past the end; it is not treated as
        // an error.
        const ssize_t result = pread(fd_, data, length, static_cast<off_t>(offset));
        if (result >= 0) {
            got = static_cast<std::size_t>(result);
            return Status::Ok();
        }
        if (errno != EINTR) return ErrnoStatus();
    }
}

// The File takes ownership of `fd` and closes it later; any descriptor it held before is closed
// first.
void File::Adopt(int fd, bool blockDevice) {
    Close();
    fd_ = fd;
    blockDevice_ = blockDevice;
}

Status File::Close() {
    if (fd_ < 0) return Status::Ok();
    // The descriptor is gone whatever close answers; retrying after EINTR could close another.
    int result = close(fd_);
    // errno is saved before the fields are reset, so the Status reports close's own error.
    int error = errno;
    fd_ = -1;
    blockDevice_ = false;
    return result == 0 ? Status::Ok() : Status::Error(error);
}

Status OpenExclusive(const std::string& path, File& file, WriteThrough mode) {
    // Whatever the File held before is closed first, so on any failure below it is left empty.
    file.Close();
    // The kind is decided before anything is opened: opening a FIFO would block or disturb its
    // reader, and opening a character device can have effects of its own.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return ErrnoStatus();
    const bool block = S_ISBLK(st.st_mode);
    if (S_ISLNK(st.st_mode)) return Status::Error(ELOOP);
    if (S_ISDIR(st.st_mode)) return Status::Error(EISDIR);
    if (!S_ISREG(st.st_mode) && !block) return Status::Error(EINVAL);
    // Refused before opening, so even root, whose open would succeed, does not write a read-only
    // file.
    if (IsReadOnlyRegular(st)) return Status::Error(EACCES);

    int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | WriteThroughFlag(mode);
    // On Linux, O_EXCL on a block device asks for exclusive use and fails with EBUSY if the device
    // is mounted or held elsewhere; regular files take an flock below instead.
    if (block) flags |= O_EXCL;
    int fd = open(path.c_str(), flags);
    if (fd < 0) return ErrnoStatus();

    // The entry may have changed between lstat and open; what counts is what was opened.
    int error = 0;
    // The checks are repeated on the opened descriptor, so a swap between lstat and open ends in
    // EINVAL or EACCES instead of writing the wrong thing.
    if (fstat(fd, &st) != 0) error = errno;
    else if (block ? !S_ISBLK(st.st_mode) : !S_ISREG(st.st_mode)) error = EINVAL;
    else if (IsReadOnlyRegular(st)) error = EACCES;
    else if (!block && flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno == EWOULDBLOCK ? EBUSY : errno;
    if (error != 0) {
        close(fd);
        return Status::Error(error);
    }
    // The fields are set directly, because the File was closed at the start and an Adopt would
    // close nothing.
    file.fd_ = fd;
    file.blockDevice_ = block;
    return Status::Ok();
}

Status BlockDeviceSize(const std::string& path, std::uint64_t& size) {
    struct stat st {};
    // Only the entry itself is checked, so a link to a device gets ENOTBLK instead of being
    // followed.
    if (lstat(path.c_str(), &st) != 0) return ErrnoStatus();
    if (!S_ISBLK(st.st_mode)) return Status::Error(ENOTBLK);
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    std::uint64_t bytes = 0;
    int error = 0;
    // The kind is checked again on the open descriptor, in case the entry changed after the lstat.
    if (fstat(fd, &st) != 0) error = errno;
    else if (!S_ISBLK(st.st_mode)) error = ENOTBLK;
    else if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) error = errno;
    close(fd);
    if (error != 0) return Status::Error(error);
    size = bytes;
    return Status::Ok();
}

// ---- names ------------------------------------------------------------------------------------

Status RenameNoReplace(const std::string& from, const std::string& to) {
    struct stat st {};
    // lstat describes `from` itself, so a link is renamed as a link and is only checked for locks
    // if it is a regular file.
    if (lstat(from.c_str(), &st) != 0) return ErrnoStatus();
    if (Status inUse = CheckNotInUse(from, st); !inUse.ok()) return inUse;
    // Called through syscall() so that the C library's version does not matter.
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Status::Ok();
    // Only EINVAL or ENOSYS, the answers for an unknown flag or call, lead to the fallback; EEXIST
    // and every other error are final. Folders cannot use the fallback.
    if ((errno != EINVAL && errno != ENOSYS) || S_ISDIR(st.st_mode)) return ErrnoStatus();
    // The file system does not know RENAME_NOREPLACE (older NFS, some FUSE): a hard link cannot
    // replace anything either. link() does not follow a symbolic link, so this serves for every
    // entry but a folder.
    if (link(from.c_str(), to.c_str()) != 0) return ErrnoStatus();
    // If the old name cannot be removed, the new link is taken away again, so the entry keeps only
    // its old name and the unlink's error is reported.
    if (unlink(from.c_str()) != 0) {
        Status status = ErrnoStatus();
        unlink(to.c_str());
        return status;
    }
    return Status::Ok();
}

Status SyncFolder(const std::string& folder) {
    // Unlike ListFolder, this open follows a link at the end of the path.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    int result = fsync(fd);
    int error = errno;
    close(fd);
    // Some file systems have nothing to sync for a folder and say so with EINVAL.
    if (result != 0 && error != EINVAL) return Status::Error(error);
    return Status::Ok();
}

Status DeleteFile(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return ErrnoStatus();
    // The refusals come in a fixed order: a folder gives EISDIR, a read-only regular file gives
    // EACCES, and a locked one gives EBUSY.
    if (S_ISDIR(st.st_mode)) return Status::Error(EISDIR);
    if (IsReadOnlyRegular(st)) return Status::Error(EACCES);
    if (Status inUse = CheckNotInUse(path, st); !inUse.ok()) return inUse;
    if (unlink(path.c_str()) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status RemoveFolder(const std::string& path) {
    // rmdir removes only empty folders; the error passes through unchanged.
    if (rmdir(path.c_str()) != 0) return ErrnoStatus();
    return Status::Ok();
}

// ---- volumes ----------------------------------------------------------------------------------

Status PlacementOf(const std::string& path, Placement& placement) {
    // STATX_TYPE is enough: the device and mount-root attribute are filled in whatever the mask
    // asks for. AT_NO_AUTOMOUNT keeps an automount point from being mounted just by looking at it.
    struct statx info {};
    if (statx(AT_FDCWD, WithoutTrailingSeparators(path).c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE, &info) != 0)
        return Status::Error(errno);
    placement.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    // The mount-root bit is trusted only when the kernel says it supports that attribute;
    // otherwise it counts as false.
    placement.mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                          (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return Status::Ok();
}

std::uint32_t ClusterSize(const std::string& path) {
    // Relative and empty paths are not asked about, and 1 is the answer for them, as it is for a
    // failed statvfs or a zero fragment size.
    if (path.empty() || path[0] != kSeparator) return 1;
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0 || vfs.f_frsize == 0) return 1;
    return static_cast<std::uint32_t>(vfs.f_frsize);
}

// ---- folder handles ---------------------------------------------------------------------------

namespace {

// Folders opened through a handle never follow a final link and never block.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// The fields FillEntryInfo reads. STATX_MNT_ID may not be filled in, and FillEntryInfo checks for
// that.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_SIZE | STATX_MNT_ID;

void FillEntryInfo(const struct statx& sx, EntryInfo& info) {
    info.kind = KindOfMode(sx.stx_mode);
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    // A mount id the kernel did not supply is stored as 0.
    info.mountId = (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0;
    info.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                     (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    info.mode = sx.stx_mode & 07777;
    info.size = sx.stx_size;
    info.links = sx.stx_nlink;
    // Only regular files and folders can be read-only, judged like elsewhere by the owner's write
    // bit alone.
    info.readOnly = (S_ISREG(sx.stx_mode) || S_ISDIR(sx.stx_mode)) && (sx.stx_mode & S_IWUSR) == 0;
    // The immutable and append-only bits, like the mount-root bit, are believed only when the
    // kernel marks them as supported.
    info.immutable = (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 && (sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    info.appendOnly = (sx.stx_attributes_mask & STATX_ATTR_APPEND) != 0 && (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
}

mode_t ModeOfOpen(int fd) {
    struct stat st {};
    // A failed fstat gives 0, which has no write bit, so a caller testing for S_IWUSR sees "not
    // writable".
    return fstat(fd, &st) == 0 ? st.st_mode : 0;
}

// An open descriptor counts as the expected entry only if it has the right kind (folder or regular
// file) and the same device and inode numbers.
bool Matches(int fd, const EntryInfo& expected, bool wantFolder) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    return static_cast<std::uint64_t>(st.st_dev) == expected.device &&
           static_cast<std::uint64_t>(st.st_ino) == expected.inode;
}

// Opens what `fd` refers to once more, for reading and writing. Through /proc the magic link
// cannot be swapped for anything else, unlike a second look-up of the name.
int ReopenForWriting(int fd, const Folder& folder, const std::string& name, const EntryInfo& expected) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // ENOENT here is taken to mean /proc is not there; any other failure is returned as it is.
    int rw = open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (rw < 0 && errno == ENOENT) {
        // The fallback by name can reach a different entry, which the identity check below
        // catches.
        rw = openat(folder.Descriptor(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (rw >= 0 && !Matches(rw, expected, false)) {
        close(rw);
        // errno is set so that the caller, which reads errno after a -1, reports ESTALE.
        errno = ESTALE;
        return -1;
    }
    return rw;
}

}  // namespace

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        // The descriptor held before is closed, and the source is left at -1 so its own Close does
        // nothing.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Folder::Close() {
    // fd_ is reset even when there was nothing to close, so repeat calls are harmless.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

Status OpenFolderPath(const std::string& path, Folder& folder) {
    // A path opened by name follows links, the final one included; only the handle-relative opens
    // below refuse links.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    folder = Folder(fd);
    return Status::Ok();
}

Status OpenFolderAt(const Folder& parent, const std::string& name, const EntryInfo& expected, Folder& folder) {
    // Opened relative to the parent handle, so renames of the parent's ancestors in the meantime
    // do not matter.
    const int fd = openat(parent.Descriptor(), name.c_str(), kFolderFlags);
    if (fd < 0) return ErrnoStatus();
    // A different folder now under that name gives ESTALE, and the descriptor that was opened is
    // closed.
    if (!Matches(fd, expected, true)) {
        close(fd);
        return Status::Error(ESTALE);
    }
    folder = Folder(fd);
    return Status::Ok();
}

Status OpenParentOf(const Folder& child, const EntryInfo& expected, Folder& parent) {
    // ".." is looked up from the child's descriptor, so it reaches the child's current parent even
    // after a move, and the identity check tells whether that is still the one expected.
    const int fd = openat(child.Descriptor(), "..", kFolderFlags);
    if (fd < 0) return ErrnoStatus();
    if (!Matches(fd, expected, true)) {
        close(fd);
        return Status::Error(ESTALE);
    }
    parent = Folder(fd);
    return Status::Ok();
}

Status StatAt(const Folder& folder, const std::string& name, EntryInfo& info) {
    struct statx sx {};
    // The entry itself is described, never a link's target, and no automount is triggered.
    if (statx(folder.Descriptor(), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0)
        return ErrnoStatus();
    FillEntryInfo(sx, info);
    return Status::Ok();
}

Status StatOf(int fd, EntryInfo& info) {
    struct statx sx {};
    // AT_EMPTY_PATH describes the descriptor itself, including O_PATH descriptors opened by the
    // OpenToLook functions.
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, kStatxMask, &sx) != 0) return ErrnoStatus();
    FillEntryInfo(sx, info);
    return Status::Ok();
}

Status ListAt(const Folder& folder, std::vector<DirEntry>& entries) {
    // A duplicate shares the read position with the handle: start from the top, whatever was
    // read through it before.
    const int fd = fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return ErrnoStatus();
    // Rewinding the duplicate also rewinds the handle, because they share one open file
    // description; after the listing the handle is left at the end.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        Status status = ErrnoStatus();
        close(fd);
        return status;
    }
    // Kinds are not looked up here: DT_UNKNOWN entries come back as Other, and the caller is
    // expected to use StatAt on them.
    return ReadFolder(fd, "*", false, entries);
}

Status OpenFileAt(const Folder& folder, const std::string& name, const EntryInfo& expected, File& file,
                  bool clearReadOnly) {
    file.Close();
    // Without permission to clear read-only, a read-only file is refused before anything is
    // opened.
    if (!clearReadOnly && expected.readOnly) return Status::Error(EACCES);
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(folder.Descriptor(), name.c_str(), O_RDWR | kFlags);
    bool modeChanged = false;
    // Only a refusal on a file that was expected to lack owner write leads to the chmod path;
    // other failures return their errno at once.
    if (fd < 0 && (errno == EACCES || errno == EPERM) && (expected.mode & S_IWUSR) == 0) {
        // Not root and the file is read-only: clear the attribute on the very file, then open it
        // for writing.
        const int ro = openat(folder.Descriptor(), name.c_str(), O_RDONLY | kFlags);
        if (ro < 0) return ErrnoStatus();
        // The identity is checked before the mode is touched, so the chmod cannot land on a
        // different file.
        if (!Matches(ro, expected, false)) {
            close(ro);
            return Status::Error(ESTALE);
        }
        // Only the owner's write bit is added; every other bit keeps its expected value.
        if (fchmod(ro, (expected.mode | S_IWUSR) & 07777) != 0) {
            Status status = ErrnoStatus();
            close(ro);
            return status;
        }
        modeChanged = true;
        fd = ReopenForWriting(ro, folder, name, expected);
        // errno is saved before the cleanup calls below can change it.
        const int error = errno;
        // If reopening failed, the original mode is restored through the read-only descriptor
        // before it is closed.
        if (fd < 0) fchmod(ro, expected.mode & 07777);
        close(ro);
        if (fd < 0) return Status::Error(error);
    } else if (fd < 0) {
        return ErrnoStatus();
    }
    int error = 0;
    // Once opened, the file must still be the expected one, must not be flocked by anyone else,
    // and without clearReadOnly must still be writable by its owner.
    if (!Matches(fd, expected, false)) error = ESTALE;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (!clearReadOnly && (ModeOfOpen(fd) & S_IWUSR) == 0) error = EACCES;
    else if (!modeChanged && (expected.mode & S_IWUSR) == 0 && fchmod(fd, (expected.mode | S_IWUSR) & 07777) != 0)
        error = errno;
    if (error != 0) {
        // Only a mode changed through the chmod path is restored on failure.
        if (modeChanged) fchmod(fd, expected.mode & 07777);
        close(fd);
        return Status::Error(error);
    }
    // On success the File keeps the flock and the descriptor; the cleared read-only mode is not
    // put back.
    file.Adopt(fd, false);
    return Status::Ok();
}

Status RenameAt(const Folder& folder, const std::string& from, const std::string& to) {
    const int fd = folder.Descriptor();
    // Unlike RenameNoReplace, this does no in-use or kind check of its own, and both names are
    // relative to the same folder.
    if (syscall(SYS_renameat2, fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return Status::Ok();
    if (errno != EINVAL && errno != ENOSYS) return ErrnoStatus();
    // The file system does not know RENAME_NOREPLACE: a hard link cannot replace anything either
    // (and linkat does not follow a link). Folders cannot be linked.
    if (linkat(fd, from.c_str(), fd, to.c_str(), 0) != 0) return ErrnoStatus();
    // As in RenameNoReplace, a failed unlink takes the new link away again and reports the
    // unlink's error.
    if (unlinkat(fd, from.c_str(), 0) != 0) {
        Status status = ErrnoStatus();
        unlinkat(fd, to.c_str(), 0);
        return status;
    }
    return Status::Ok();
}

Status RemoveAt(const Folder& folder, const std::string& name, bool folderEntry) {
    // `folderEntry` decides between rmdir and unlink semantics; naming the wrong kind fails with
    // the kernel's errno.
    if (unlinkat(folder.Descriptor(), name.c_str(), folderEntry ? AT_REMOVEDIR : 0) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status SyncFolderHandle(const Folder& folder) {
    // Some file systems have nothing to sync for a folder and say so with EINVAL.
    if (fsync(folder.Descriptor()) != 0 && errno != EINVAL) return ErrnoStatus();
    return Status::Ok();
}

Status ClearReadOnlyAt(const Folder& folder, const std::string& name, const EntryInfo& expected) {
    // Entries that are not read-only, and kinds other than regular files and folders, need nothing
    // and are left alone.
    if (!expected.readOnly) return Status::Ok();
    const bool isFolder = expected.kind == EntryKind::Directory;
    if (!isFolder && expected.kind != EntryKind::Regular) return Status::Ok();
    const int fd = openat(folder.Descriptor(), name.c_str(),
                          (isFolder ? kFolderFlags : O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd < 0) return ErrnoStatus();
    int error = 0;
    // The chmod goes through the opened descriptor, and only after its identity has been
    // confirmed.
    if (!Matches(fd, expected, isFolder)) error = ESTALE;
    else if (fchmod(fd, (expected.mode | S_IWUSR) & 07777) != 0) error = errno;
    close(fd);
    return Status::Error(error);
}

Status SetModeOf(int fd, std::uint32_t mode) {
    // Only permission and special bits are passed on; any file-type bits in `mode` are dropped.
    if (fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) return ErrnoStatus();
    return Status::Ok();
}

std::uint32_t ClusterSizeOf(int fd) {
    struct statvfs vfs {};
    // Like ClusterSize, an unknown or zero fragment size gives 1.
    if (fstatvfs(fd, &vfs) != 0 || vfs.f_frsize == 0) return 1;
    return static_cast<std::uint32_t>(vfs.f_frsize);
}

Status OpenReadBack(const File& file, File& reader, bool& direct) {
    // Through /proc the very file is opened again, whatever its name has become.
    const std::string self = "/proc/self/fd/" + std::to_string(file.Descriptor());
    int fd = open(self.c_str(), O_RDONLY | O_DIRECT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // `direct` tells the caller whether reads bypass the page cache and must follow O_DIRECT
    // alignment.
    direct = fd >= 0;
    if (fd < 0 && errno == EINVAL) {
        // tmpfs and some others refuse O_DIRECT.
        fd = open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // Without O_DIRECT, the file's cached pages are dropped so that the reads are more likely
        // to come from the device; a failure here is ignored.
        if (fd >= 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
            // Nothing more can be done to reach past the cache; the read still runs.
        }
    }
    if (fd < 0) return ErrnoStatus();
    // The reader inherits the block-device flag from the file it reads back.
    reader.Adopt(fd, file.IsBlockDevice());
    return Status::Ok();
}

Status DropCachedPages(const File& file) {
    // posix_fadvise returns its error number instead of setting errno, so that value is used
    // directly.
    const int error = posix_fadvise(file.Descriptor(), 0, 0, POSIX_FADV_DONTNEED);
    return Status::Error(error);
}

Status ResolvedPath(const std::string& path, std::string& resolved) {
    // With a null buffer, realpath allocates the result, which is freed once it has been copied.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return ErrnoStatus();
    resolved = real;
    free(real);
    return Status::Ok();
}

Status OpenToLookAt(const Folder& folder, const std::string& name, const EntryInfo& expected, File& file) {
    file.Close();
    int fd = -1;
    if (expected.kind == EntryKind::Regular)
        fd = openat(folder.Descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Anything that is not a regular file, or a regular file that cannot be read, is opened with
    // O_PATH: such a descriptor can be statted but not read or written.
    if (fd < 0) fd = openat(folder.Descriptor(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    EntryInfo now;
    // SameEntry compares what was opened with what the caller expected, and a mismatch is reported
    // as ESTALE.
    if (!StatOf(fd, now).ok() || !now.SameEntry(expected)) {
        close(fd);
        return Status::Error(ESTALE);
    }
    file.Adopt(fd, false);
    return Status::Ok();
}

Status OpenForReading(const std::string& path, File& file) {
    file.Close();
    // A link at the end of the path is refused, and O_NONBLOCK keeps a FIFO from hanging the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    file.Adopt(fd, false);
    return Status::Ok();
}

Status CreateNewFile(const std::string& path, std::uint32_t mode, File& file) {
    file.Close();
    // O_EXCL makes this fail with EEXIST if any entry, a dangling link included, already has the
    // name.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return ErrnoStatus();
    file.Adopt(fd, false);
    // The explicit fchmod sets exactly `mode`, whatever bits the umask took away at creation. The
    // File already owns the descriptor, so it stays open even if the fchmod fails.
    return fchmod(fd, mode) == 0 ? Status::Ok() : ErrnoStatus();
}

Status SetOwnerOf(int fd, std::uint32_t owner, std::uint32_t group) {
    return fchown(fd, owner, group) == 0 ? Status::Ok() : ErrnoStatus();
}

Status SecureRandomBytes(void* data, std::size_t length) {
    auto* bytes = static_cast<unsigned char*>(data);
    // getrandom may return fewer bytes than asked for, so the loop goes on until `length` bytes
    // are filled; a length of 0 returns at once.
    for (std::size_t done = 0; done < length;) {
        const ssize_t got = getrandom(bytes + done, length - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return ErrnoStatus();
        done += static_cast<std::size_t>(got);
    }
    return Status::Ok();
}

Status OpenToLook(const std::string& path, File& file) {
    file.Close();
    struct stat st {};
    int fd = -1;
    // Only a regular entry is opened for reading, which keeps FIFOs and devices from being opened
    // for I/O; everything else falls back to O_PATH, as in OpenToLookAt.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    file.Adopt(fd, false);
    return Status::Ok();
}

Status FileSystemMagicOf(int fd, std::uint64_t& magic) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return ErrnoStatus();
    // The raw file system type number is handed back unchanged, for the caller to compare.
    magic = static_cast<std::uint64_t>(fs.f_type);
    return Status::Ok();
}

Status DescriptorRoom(std::uint64_t& limit, std::uint64_t& open) {
    struct rlimit rl {};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return ErrnoStatus();
    // No limit is reported as the largest 64-bit value.
    limit = rl.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(rl.rlim_cur);
    std::vector<DirEntry> entries;
    const int fd = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus();
    // The listing's own descriptor is among them.
    const Status status = ReadFolder(fd, "*", false, entries);
    // The listing opened one descriptor of its own: four entries (0, 1, 2 and the listing's) give
    // 3 open.
    open = entries.size() > 0 ? entries.size() - 1 : 0;
    return status;
}

Status DuplicateFolder(const Folder& folder, Folder& copy) {
    // The copy shares the read position with the original, which is why ListAt rewinds.
    const int fd = fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return ErrnoStatus();
    copy = Folder(fd);
    return Status::Ok();
}

Status AttributeNames(int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        // The first call only asks how many bytes the list needs; 0 means there are no attributes.
        const ssize_t needed = flistxattr(fd, nullptr, 0);
        if (needed < 0) return ErrnoStatus();
        if (needed == 0) return Status::Ok();
        std::string list(static_cast<std::size_t>(needed), '\0');
        const ssize_t got = flistxattr(fd, list.data(), list.size());
        // ERANGE means the list grew between the two calls, so the size is asked for again.
        if (got < 0 && errno == ERANGE) continue;  // one was added meanwhile
        if (got < 0) return ErrnoStatus();
        list.resize(static_cast<std::size_t>(got));
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find('\0', at);
            const std::size_t stop = end == std::string::npos ? list.size() : end;
            // The list is NUL-separated, so "user.a\0user.b\0" gives two names; empty pieces are
            // skipped.
            if (stop > at) names.push_back(list.substr(at, stop - at));
            at = stop + 1;
        }
        return Status::Ok();
    }
}

Status AttributeLength(int fd, const std::string& name, std::size_t& length) {
    // A null buffer asks only for the value's size, and the value itself is not read.
    const ssize_t got = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (got < 0) return ErrnoStatus();
    length = static_cast<std::size_t>(got);
    return Status::Ok();
}

Status ReplaceAttribute(int fd, const std::string& name, const void* data, std::size_t length) {
    // XATTR_REPLACE makes this fail instead of creating the attribute when it is not already
    // there.
    if (fsetxattr(fd, name.c_str(), data, length, XATTR_REPLACE) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status RemoveAttribute(int fd, const std::string& name) {
    if (fremovexattr(fd, name.c_str()) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status SyncAll(int fd) {
    // Unlike SyncData's fdatasync, fsync also writes back the metadata.
    if (fsync(fd) != 0) return ErrnoStatus();
    return Status::Ok();
}

Status CurrentFolder(std::string& path) {
    // With a null buffer and size 0, getcwd allocates the result, which is freed once it has been
    // copied.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return ErrnoStatus();
    path = cwd;
    free(cwd);
    return Status::Ok();
}

// ---- processes --------------------------------------------------------------------------------

struct StartedCommand::State {
    // Shared through a shared_ptr between the reaping thread and every copy of the handle; the
    // fields below are read and written only under this mutex.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    // Stays -1 unless the program exited normally.
    int exitCode = -1;
    int signal = 0;
};

namespace {

// By pid only: the host may have children of its own that are not ours to collect. A status
// that cannot be had (the host ignores SIGCHLD, say) leaves exit code -1 and no signal: a
// command nobody saw succeed is not reported as a success.
void Reap(pid_t pid, StartedCommand::State& state) {
    int status = 0;
    pid_t got;
    // Only EINTR is retried; any other failure falls through with `got` not equal to pid and
    // leaves the defaults in place.
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    const std::lock_guard lock(state.mutex);
    if (got == pid && WIFEXITED(status)) state.exitCode = WEXITSTATUS(status);
    if (got == pid && WIFSIGNALED(status)) state.signal = WTERMSIG(status);
    state.finished = true;
    // Waiters are woken while the lock is held, after `finished` is set, so Wait's predicate
    // cannot miss the change.
    state.ended.notify_all();
}

}  // namespace

namespace {

// The program starts with default signal handling and nothing blocked, whatever the host set.
int DefaultSignals(posix_spawnattr_t& attr) {
    // On success the caller owns `attr` and must destroy it; if init fails there is nothing to
    // destroy.
    if (int error = posix_spawnattr_init(&attr); error != 0) return error;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Every signal is reset to its default action in the child, and the mask below unblocks them
    // all.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    return 0;
}

}  // namespace

bool StartedCommand::Finished() const {
    // A handle without state, such as one left empty by a failed start, counts as finished.
    if (!state_) return true;
    const std::lock_guard lock(state_->mutex);
    return state_->finished;
}

bool StartedCommand::Wait(std::chrono::milliseconds timeout) const {
    if (!state_) return true;
    std::unique_lock lock(state_->mutex);
    // The result is whether the command ended within the timeout, not how it ended.
    return state_->ended.wait_for(lock, timeout, [this] { return state_->finished; });
}

int StartedCommand::ExitCode() const {
    if (!state_) return -1;
    const std::lock_guard lock(state_->mutex);
    // -1 while running; after the end it is the exit code, or -1 if the program was killed or its
    // status could not be had.
    return state_->finished ? state_->exitCode : -1;
}

int StartedCommand::Signal() const {
    if (!state_) return 0;
    const std::lock_guard lock(state_->mutex);
    return state_->finished ? state_->signal : 0;
}

Status StartCommand(const std::vector<std::string>& argv, StartedCommand* started) {
    // The handle is emptied first, so after any failure below it reports finished with exit code
    // -1.
    if (started) *started = StartedCommand{};
    if (argv.empty() || argv[0].empty()) return Status::Error(EINVAL);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers stay valid while `argv` lives, which covers the spawn call; spawn takes char*,
    // which is why constness is cast away.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    if (int error = DefaultSignals(attr); error != 0) return Status::Error(error);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0] when it has no slash, unlike StartConversation, which
    // demands an absolute path.
    int error = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (error != 0) return Status::Error(error);

    auto state = std::make_shared<StartedCommand::State>();
    try {
        // The thread owns a share of the state, so reaping completes even if the caller passed no
        // handle or drops it.
        std::thread([pid, state] { Reap(pid, *state); }).detach();
    } catch (...) {
        // Without a thread the command is awaited here: better a wait than a zombie, or a handle
        // that never finishes.
        Reap(pid, *state);
    }
    if (started) started->state_ = std::move(state);
    return Status::Ok();
}

// ---- files a host writes beside the work ------------------------------------------------------

Status CheckWritable(const std::string& path) {
    // An existing file is opened for writing and closed again at once: nothing is created or
    // truncated.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return Status::Ok();
    }
    if (errno != ENOENT) return ErrnoStatus();
    std::string folder = FolderPart(path);
    if (folder.empty()) folder = ".";
    // If the file does not exist, an unnamed file in its folder checks that creating is possible
    // there; it disappears when closed.
    const int probe = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0) {
        close(probe);
        return Status::Ok();
    }
    // EOPNOTSUPP (and EISDIR before Linux 3.11): the file system makes no unnamed files.
    if (errno != EOPNOTSUPP && errno != EISDIR) return ErrnoStatus();
    // The last resort is a permission check with the effective ids on the folder, asking for both
    // write and search rights.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return ErrnoStatus();
    return Status::Ok();
}

// ---- names an erase leaves behind ---------------------------------------------------------------

Status CanCheckpointJournal(int folderFd) {
    // EXT4_IOC_CHECKPOINT with EXT4_IOC_CHECKPOINT_FLAG_DRY_RUN: the kernel checks the caller's
    // right and the journal, and stops before it writes anything.
    constexpr unsigned long kCheckpoint = _IOW('f', 43, std::uint32_t);
    std::uint32_t flags = 0x4;
    // The ioctl goes to whatever descriptor the caller passes; every refusal, including an ioctl
    // this file system does not know, comes back as its errno.
    if (ioctl(folderFd, kCheckpoint, &flags) != 0) return ErrnoStatus();
    return Status::Ok();
}

// ---- a program spoken to in lines: the privileged helper's channel ----------------------------

namespace {

// The most error output kept from the helper; anything beyond it is still read, so the helper is
// not blocked, but it is thrown away.
constexpr std::size_t kErrorOutputLimit = 4096;

void CloseQuietly(int& fd) {
    // The descriptor is set to -1 afterwards, so a second call does nothing.
    if (fd >= 0) (void)close(fd);
    fd = -1;
}

}  // namespace

Conversation::~Conversation() {
    // The order matters: first the helper is told the input is over, then its error output is
    // drained and it is reaped, and only then are the descriptors closed.
    CloseInput();
    (void)Wait();
    CloseQuietly(socket_);
    CloseQuietly(errorPipe_);
}

Status Conversation::Send(const std::string& line) {
    // Before a start, or after the socket is gone, sending reports EPIPE.
    if (socket_ < 0) return Status::Error(EPIPE);
    // Every message is one line; the caller's text should not contain '\n' of its own.
    const std::string data = line + "\n";
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL: a helper that died must not take the caller with it through SIGPIPE.
        const ssize_t wrote = send(socket_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return Status::Error(errno);
        // A short send is continued from where it stopped, until the whole line with its newline
        // is out.
        sent += static_cast<std::size_t>(wrote);
    }
    return Status::Ok();
}

Status Conversation::Receive(std::string& line, std::chrono::milliseconds timeout) {
    // One deadline covers the whole call: a 1000 ms timeout with 300 ms already spent polling
    // leaves about 700 ms for the next poll.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            // The line is returned without its '\n'; whatever follows it stays in pending_ for the
            // next call.
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return Status::Ok();
        }
        if (socket_ < 0) return Status::Error(EPIPE);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watch{socket_, POLLIN, 0};
        // A deadline already passed becomes a zero-length poll, which checks without waiting.
        const int ready = poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Status::Error(errno);
        if (ready == 0) return Status::Error(ETIMEDOUT);
        char buffer[4096];
        const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Status::Error(errno);
        // End of stream with only part of a line buffered is EPIPE; the partial text stays in
        // pending_.
        if (got == 0) return Status::Error(EPIPE);
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

void Conversation::CloseInput() {
    // Only the sending side is shut, so replies can still be read after the helper has seen its
    // input end.
    if (socket_ >= 0) (void)shutdown(socket_, SHUT_WR);
}

int Conversation::Wait() {
    // The result is cached: a second call, or a call on a conversation never started, returns at
    // once.
    if (pid_ <= 0 || waited_) return exitCode_;
    // Whatever it wrote to standard error is read first: a full pipe would keep it from ending.
    if (errorPipe_ >= 0) {
        char buffer[1024];
        ssize_t got;
        // Reading goes on until end of file, which comes when the helper and anything it started
        // have closed their standard error.
        while ((got = read(errorPipe_, buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            if (errors_.size() < kErrorOutputLimit)
                errors_.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(got), kErrorOutputLimit - errors_.size()));
        }
        CloseQuietly(errorPipe_);
    }
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    waited_ = true;
    // -1 when the helper was killed by a signal or could not be waited for.
    exitCode_ = got == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
}

Status StartConversation(const std::vector<std::string>& argv, Conversation& conversation) {
    if (conversation.Started()) return Status::Error(EBUSY);
    // An absolute program path is required, and posix_spawn below does no PATH search.
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return Status::Error(EINVAL);
    int channel[2];
    // Both sockets are close-on-exec; the dup2 below gives the child its end as stdin and stdout
    // without the flag, so the helper reads and writes one two-way socket.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return Status::Error(errno);
    int errors[2];
    // If the pipe cannot be made, both socket ends are closed so that nothing leaks.
    if (pipe2(errors, O_CLOEXEC) != 0) {
        const int error = errno;
        (void)close(channel[0]);
        (void)close(channel[1]);
        return Status::Error(error);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    int error = DefaultSignals(attr);
    pid_t pid = 0;
    if (error == 0) {
        error = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
        posix_spawnattr_destroy(&attr);
    }
    posix_spawn_file_actions_destroy(&actions);
    (void)close(channel[1]);
    (void)close(errors[1]);
    if (error != 0) {
        (void)close(channel[0]);
        (void)close(errors[0]);
        return Status::Error(error);
    }
    // The conversation is filled in only on success; on failure all four descriptors are already
    // closed.
    conversation.socket_ = channel[0];
    conversation.errorPipe_ = errors[0];
    conversation.pid_ = pid;
    return Status::Ok();
}

}  // namespace vantor::platform
