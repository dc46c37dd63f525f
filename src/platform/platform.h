#pragma once
// The file and volume services of the operating system, in the terms the engine needs them.
//
// Paths are byte strings exactly as the file system holds them: never re-encoded, never
// normalised beyond what a function below says. Every operation that can fail reports the
// system's error code (errno on POSIX) in a Status, so a caller can say what failed and where.
//
// Two rules hold whatever the caller's privileges, root included, so that the engine behaves the
// same for every user:
//  - a regular file whose read-only attribute is set (owner has no write permission) cannot be
//    opened for writing nor deleted: EACCES. Renaming it is allowed.
//  - a regular file that another holder has locked (flock) cannot be opened, renamed or
//    deleted: EBUSY.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantor::platform {

struct Status {
    int error = 0;  // 0 on success, else the system's error code

    bool ok() const { return error == 0; }
    static Status Ok() { return {}; }
    static Status Error(int code) { return Status{code}; }
};

// ---- paths ------------------------------------------------------------------------------------

constexpr char kSeparator = '/';

// Everything up to and including the last separator; empty when there is none.
std::string FolderPart(const std::string& path);
// Everything after the last separator.
std::string NamePart(const std::string& path);
// folder + name with exactly one separator between them unless folder already ends in one.
std::string JoinPath(const std::string& folder, const std::string& name);
// Drops one trailing separator from a path longer than 2 characters ("/" and "./" stay).
std::string StripTrailingSeparator(const std::string& path);

// ---- attributes -------------------------------------------------------------------------------

constexpr std::uint32_t faReadOnly = 0x01;
constexpr std::uint32_t faHidden = 0x02;
constexpr std::uint32_t faSystem = 0x04;     // never set on POSIX
constexpr std::uint32_t faDirectory = 0x10;  // a real directory; a link to one is not
constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// lstat of the path (trailing separator removed): a link is never followed.
// kInvalidAttributes when the path cannot be queried.
std::uint32_t GetAttributes(const std::string& path);
// Only faReadOnly has a meaning (clear: owner may write; set: nobody may write); other bits are
// accepted and ignored. Entries other than regular files and directories are left alone, since a
// mode change on a link would reach its target.
Status SetAttributes(const std::string& path, std::uint32_t attributes);

// lstat succeeds and the entry is not a directory.
bool FileExists(const std::string& path);

enum class EntryKind { Missing, Regular, Directory, Symlink, Fifo, Socket, BlockDevice, CharDevice, Other };

// Block and character device nodes. The node is not the data behind it: the engine never
// renames or deletes one, and never writes one it meets by accident.
constexpr bool IsDeviceNode(EntryKind kind) {
    return kind == EntryKind::BlockDevice || kind == EntryKind::CharDevice;
}

// What lstat says the entry is (trailing separator removed); Missing when it cannot be queried.
EntryKind KindOf(const std::string& path);

// ---- folder listing ---------------------------------------------------------------------------

struct DirEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
    bool hidden = false;  // the name begins with '.'

    bool IsDirectory() const { return kind == EntryKind::Directory; }
};

// Wildcard match as the Windows search knows it: "*" and "*.*" match every name, '?' matches one
// character, '*' any run. Case-sensitive.
bool MatchesMask(const std::string& name, const std::string& mask);

// Appends the entries of folder whose names match mask, in the file system's own order, "." and
// ".." left out. Takes the kind from the directory entry and calls lstat only where the file
// system does not report it. On failure the entries read so far stay in `entries`.
Status ListFolder(const std::string& folder, const std::string& mask, std::vector<DirEntry>& entries);

// ---- open files -------------------------------------------------------------------------------

// How each write reaches the device; the caller decides when to call SyncData otherwise.
enum class WriteThrough {
    None,      // plain writes; SyncData makes them durable
    DataSync,  // O_DSYNC: every write is on the device when it returns
    Direct,    // O_DIRECT: bypasses the page cache; offsets, lengths and buffers must be aligned
};

class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    bool IsOpen() const { return fd_ >= 0; }
    bool IsBlockDevice() const { return blockDevice_; }
    int Descriptor() const { return fd_; }

    // The file's length, or a block device's whole size.
    Status Size(std::uint64_t& size) const;
    // Writes up to `length` bytes at `offset`; `written` tells how many went out (a short write is
    // not an error, the caller continues). EINTR is retried.
    Status WriteAt(std::uint64_t offset, const void* data, std::size_t length, std::size_t& written);
    // Everything written so far is on the device when this returns.
    Status SyncData();
    Status Truncate(std::uint64_t length);
    // Last access and last write time, in seconds since the epoch (creation time cannot be set).
    Status SetTimes(std::int64_t secondsSinceEpoch);
    Status Close();

    // Reads up to `length` bytes at `offset`; `got` is 0 at the end of the file. EINTR is retried.
    Status ReadAt(std::uint64_t offset, void* data, std::size_t length, std::size_t& got) const;
    // Takes ownership of an open descriptor (closing what was held before).
    void Adopt(int fd, bool blockDevice);

private:
    friend Status OpenExclusive(const std::string& path, File& file, WriteThrough mode);
    int fd_ = -1;
    bool blockDevice_ = false;
};

// Opens `path` for reading only, never following a link at its end (ELOOP) and never blocking.
Status OpenForReading(const std::string& path, File& file);
// Creates `path` as a new file for writing with exactly `mode` (the umask does not narrow what the
// caller chose), refusing whatever is there already, a link included (EEXIST).
Status CreateNewFile(const std::string& path, std::uint32_t mode, File& file);
// Gives the open file to `owner` and `group`.
Status SetOwnerOf(int fd, std::uint32_t owner, std::uint32_t group);
// Fills `data` with `length` bytes from the kernel's random source, fit for keys.
Status SecureRandomBytes(void* data, std::size_t length);

// Opens a regular file or a block device for reading and writing, never following a link and
// never blocking. A regular file is then locked with flock(LOCK_EX | LOCK_NB): another holder
// makes the open fail with EBUSY. A block device is opened with O_EXCL, which the kernel refuses
// while it is mounted or in use. Any other kind of entry is refused (links: ELOOP; directories:
// EISDIR; FIFOs, sockets, character devices: EINVAL) without being opened for writing.
// A read-only regular file is refused with EACCES.
Status OpenExclusive(const std::string& path, File& file, WriteThrough mode = WriteThrough::None);

// The size of the block device at `path` (BLKGETSIZE64), opened read-only for the query.
Status BlockDeviceSize(const std::string& path, std::uint64_t& size);

// ---- names ------------------------------------------------------------------------------------

// Never replaces an existing entry (RENAME_NOREPLACE, or link + unlink for files where the file
// system lacks it): EEXIST when `to` exists. A locked regular file gives EBUSY.
Status RenameNoReplace(const std::string& from, const std::string& to);
// fsync of a folder, so that its entries (the scrubbed names) are in the journal.
Status SyncFolder(const std::string& folder);
// unlink; a read-only regular file gives EACCES, a locked one EBUSY. Directories are refused.
Status DeleteFile(const std::string& path);
// rmdir.
Status RemoveFolder(const std::string& path);

// ---- volumes ----------------------------------------------------------------------------------

// Where an entry lives: its file system's device number, and whether the entry is the root of a
// mount (a bind mount of the same file system shares the device number, so that alone would miss
// it). Links are not followed.
struct Placement {
    std::uint64_t device = 0;
    bool mountRoot = false;
};
Status PlacementOf(const std::string& path, Placement& placement);

// For a path beginning with '/': the fundamental block size of its file system (statvfs
// f_frsize), 1 when that cannot be found or is 0. For any other path: 1.
std::uint32_t ClusterSize(const std::string& path);

// ---- processes --------------------------------------------------------------------------------

// A command started by StartCommand, as the background reaper of that command reports it. Copies
// share one state; the reaper collects the command whether or not any copy is kept or waited on.
// A handle that names no command (default, or one whose start failed) counts as finished and
// not successful, so that no wait on it can last.
class StartedCommand {
public:
    bool Finished() const;
    // Waits at most `timeout` for the command to end; true once it has.
    bool Wait(std::chrono::milliseconds timeout) const;
    // Once finished: the exit status, or -1 when a signal ended it (or nothing was started).
    int ExitCode() const;
    // Once finished: the signal that ended the command, else 0.
    int Signal() const;
    // Finished with exit status 0.
    bool Succeeded() const { return Finished() && ExitCode() == 0; }

    struct State;  // shared with the reaper

private:
    friend Status StartCommand(const std::vector<std::string>& argv, StartedCommand* started);
    std::shared_ptr<State> state_;
};

// Starts argv[0] (looked up in PATH) with the arguments as given, without a shell; does not wait
// for it, and reaps it in the background so that no zombie stays. Fails with the spawn's error
// when the program cannot be started; an empty argv is EINVAL. When `started` is given it is
// set to the command (or to no command on failure), so the caller can wait for its end.
Status StartCommand(const std::vector<std::string>& argv, StartedCommand* started = nullptr);

// A program spoken to in lines: its standard input and output are one socket to the caller, its
// standard error a pipe. For the privileged helper, which pkexec starts as root: the caller
// cannot signal it, so the end of its input is how it is told to stop.
class Conversation {
public:
    Conversation() = default;
    // Ends the program's input, then waits for it to end.
    ~Conversation();
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    bool Started() const { return pid_ > 0; }
    // Writes `line` and a newline; EPIPE once the program has gone (never a signal).
    Status Send(const std::string& line);
    // The next line, without its newline: ETIMEDOUT when none came within `timeout`, EPIPE at
    // the end of the program's output.
    Status Receive(std::string& line, std::chrono::milliseconds timeout);
    // The program reads the end of its input.
    void CloseInput();
    // Waits for the program to end: its exit status, or -1 when a signal ended it.
    int Wait();
    // What the program wrote to its standard error (the first 4 KiB), once it has ended.
    const std::string& ErrorOutput() const { return errors_; }

private:
    friend Status StartConversation(const std::vector<std::string>& argv, Conversation& conversation);
    int socket_ = -1;
    int errorPipe_ = -1;
    int pid_ = 0;
    bool waited_ = false;
    int exitCode_ = -1;
    std::string pending_;  // received, not yet a whole line
    std::string errors_;
};

// Starts argv[0] (an absolute path; PATH is not searched) with the arguments as given, without a
// shell, with default signal handling. `conversation` must not have been started.
Status StartConversation(const std::vector<std::string>& argv, Conversation& conversation);

// ---- folder handles ---------------------------------------------------------------------------
//
// A walk that someone else can write into must never resolve a path string twice: a folder
// swapped for a link between two look-ups would lead it out of the tree. Everything below acts on
// a name inside an open folder handle, and never follows a link in that name.

// What an entry is, as one statx without following a link reports it.
struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t mountId = 0;  // 0 where the kernel does not report it
    bool mountRoot = false;     // the entry is the root of a mount (a bind mount of a single file too)
    std::uint32_t mode = 0;     // permission bits
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    bool readOnly = false;      // a regular file or folder without owner write permission
    // Flags of the inode that no one, root included, can write past (chattr +i, +a): such a file
    // can be neither overwritten nor deleted while they are set.
    bool immutable = false;
    bool appendOnly = false;

    bool SameEntry(const EntryInfo& other) const { return device == other.device && inode == other.inode; }
};

// An open folder (O_DIRECTORY), closed when it goes.
class Folder {
public:
    Folder() = default;
    explicit Folder(int fd) : fd_(fd) {}
    ~Folder() { Close(); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Folder& operator=(Folder&& other) noexcept;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    void Close();

private:
    int fd_ = -1;
};

// Opens a folder by a path the user gave: links in it are followed (they are the user's own).
Status OpenFolderPath(const std::string& path, Folder& folder);
// Opens the folder `name` inside `parent` without following a link, and only when it is the
// entry `expected` describes (device and inode): ESTALE otherwise.
Status OpenFolderAt(const Folder& parent, const std::string& name, const EntryInfo& expected, Folder& folder);
// The parent of an open folder, when it is the entry `expected` describes: ESTALE otherwise.
Status OpenParentOf(const Folder& child, const EntryInfo& expected, Folder& parent);

// statx of `name` in `folder`, never following a link or triggering an automount.
Status StatAt(const Folder& folder, const std::string& name, EntryInfo& info);
// statx of an open folder or file itself.
Status StatOf(int fd, EntryInfo& info);

// The names in a folder, in the file system's own order, "." and ".." left out, each with the
// kind its directory entry reports (Other where it reports none). The handle stays usable.
Status ListAt(const Folder& folder, std::vector<DirEntry>& entries);

// Opens the regular file `name` in `folder` for reading and writing, never following a link and
// never blocking, and locks it (flock, LOCK_EX | LOCK_NB: another holder gives EBUSY). It must be
// the entry `expected` describes, else ESTALE and nothing is written. A file without owner write
// permission gets it first (the read-only attribute is cleared on the items Vantor is asked to
// shred), so the caller keeps `expected.mode` to put it back on a file it leaves in place.
// With clearReadOnly false a read-only file is refused with EACCES, as OpenExclusive refuses it.
Status OpenFileAt(const Folder& folder, const std::string& name, const EntryInfo& expected, File& file,
                  bool clearReadOnly = true);

// renameat2 with RENAME_NOREPLACE inside one folder (link + unlink where the file system lacks it,
// for anything but a folder): EEXIST when `to` exists.
Status RenameAt(const Folder& folder, const std::string& from, const std::string& to);
// unlinkat; `folderEntry` removes an empty folder.
Status RemoveAt(const Folder& folder, const std::string& name, bool folderEntry);
// fsync of the folder, so that its entries (the scrubbed names) are on the device.
Status SyncFolderHandle(const Folder& folder);
// Grants the owner write permission on the regular file or folder `name` of `folder`, when it is
// the entry `expected` describes; other kinds are left alone (a mode change on a link would reach
// its target).
Status ClearReadOnlyAt(const Folder& folder, const std::string& name, const EntryInfo& expected);
// Puts back permission bits on an open file.
Status SetModeOf(int fd, std::uint32_t mode);
// The fundamental block size of the file system holding an open file, 1 when unknown.
std::uint32_t ClusterSizeOf(int fd);

// A second descriptor on an open file for reading what reached the device: O_DIRECT where the file
// system allows it (`direct` true; reads must then be aligned to kReadBackAlignment), else a
// plain one whose cached pages of the file are dropped first, after the data was synced.
constexpr std::size_t kReadBackAlignment = 4096;
Status OpenReadBack(const File& file, File& reader, bool& direct);
// Drops the clean cached pages of an open file, so that the next read comes from the device.
Status DropCachedPages(const File& file);

// Opens the entry `name` in `folder` only to look at it, never to write: a regular file for
// reading (its flags and extents need a readable descriptor), anything else as a path descriptor
// (O_PATH), which neither follows a link nor opens a device or a FIFO. It must be the entry
// `expected` describes, else ESTALE.
Status OpenToLookAt(const Folder& folder, const std::string& name, const EntryInfo& expected, File& file);
// The same for a path the user gave (a link at its end is not followed).
Status OpenToLook(const std::string& path, File& file);
// The magic number of the file system that holds an open descriptor (fstatfs f_type).
Status FileSystemMagicOf(int fd, std::uint64_t& magic);
// How many descriptors this process may have open (RLIMIT_NOFILE, soft) and how many it has.
Status DescriptorRoom(std::uint64_t& limit, std::uint64_t& open);

// A second handle on an open folder (its own descriptor), for keeping beyond the first.
Status DuplicateFolder(const Folder& folder, Folder& copy);

// ---- extended attributes of an open file -------------------------------------------------------

// The names of the file's extended attributes (flistxattr), every namespace the caller may see.
Status AttributeNames(int fd, std::vector<std::string>& names);
// The length of one attribute's value.
Status AttributeLength(int fd, const std::string& name, std::size_t& length);
// Replaces the value of an existing attribute (XATTR_REPLACE: never creates one).
Status ReplaceAttribute(int fd, const std::string& name, const void* data, std::size_t length);
Status RemoveAttribute(int fd, const std::string& name);
// fsync: the file's data and its metadata (attributes included) are on the device.
Status SyncAll(int fd);

// The current folder as an absolute path, for making a relative path absolute once.
Status CurrentFolder(std::string& path);
// The path with every link, "." and ".." resolved (realpath).
Status ResolvedPath(const std::string& path, std::string& resolved);

// ---- storage facts ----------------------------------------------------------------------------
// What the kernel says about where a file's bytes live: the file system, its mount, the file's own
// flags and extents, and the block devices below. Facts only; what they mean for an overwrite is
// the engine's judgement (engine/storage.h). Every query that fails says so in its Status and
// leaves the rest of what it found in place.

// One line of /proc/self/mountinfo.
struct MountFacts {
    std::uint64_t mountId = 0;
    std::uint32_t major = 0;  // the device the kernel names for the mount (0:N for a virtual one)
    std::uint32_t minor = 0;
    std::string mountPoint;     // octal escapes (\040 for a blank) undone
    std::string root;           // the folder of the file system the mount shows: "/", or a bind mount's folder
    std::string fsType;         // "ext4", "btrfs", "fuse.sshfs", ...
    std::string source;         // "/dev/sda2", "tmpfs", "server:/export", ...
    std::string mountOptions;   // per mount: "rw,relatime"
    std::string superOptions;   // per file system: "rw,data=journal"

    // Whether `option` (as "data=journal" or "discard") is one of the comma-separated options,
    // per mount or per file system.
    bool HasOption(const std::string& option) const;
};

// Every line of /proc/self/mountinfo, in its order; empty when it cannot be read.
std::vector<MountFacts> ListMounts();

// A field of mountinfo or /proc/swaps with its octal escapes (\040 for a blank) undone.
std::string UnescapeMountField(const std::string& field);

// One block device of the chain under a file system, as /sys/dev/block/MAJ:MIN describes it.
struct BlockDeviceFacts {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string name;             // the kernel's name: "sda2", "dm-0", "md0", "loop3"
    int depth = 0;                // 0 for the device the file system sits on, +1 per step below
    bool partition = false;       // its disk follows at depth + 1
    bool rotational = false;      // queue/rotational (a partition's is its disk's)
    bool discard = false;         // queue/discard_max_bytes > 0: the device can forget blocks
    bool removable = false;
    bool dm = false;              // device mapper; its slaves follow
    bool dmCrypt = false;         // dm/uuid begins with "CRYPT-"
    std::string dmUuid;
    bool md = false;              // software RAID; its members follow
    bool loop = false;            // the file behind it is in backingFile
    std::string backingFile;      // loop/backing_file, as the kernel prints it
};

// An active swap area (/proc/swaps) that shares a device of the chain.
struct SwapFacts {
    std::string name;        // the swap device or file
    std::uint64_t usedKiB = 0;
};

// Facts of the file system that holds an entry: the same for every entry of one mount.
struct FileSystemFacts {
    std::uint64_t magic = 0;     // fstatfs f_type
    std::uint64_t device = 0;    // st_dev of the entry
    std::uint64_t mountId = 0;   // statx STATX_MNT_ID; 0 where the kernel does not give it
    bool mountFound = false;     // `mount` holds the matching line of mountinfo
    MountFacts mount;
    Status chainStatus;          // why the device chain could not be read, when it could not
    std::vector<BlockDeviceFacts> devices;  // the chain, depth first from the top
    std::vector<SwapFacts> swaps;           // active swap on a device of the chain (any, for tmpfs)
};

// The flags of FS_IOC_GETFLAGS that matter for where the data is.
constexpr std::uint32_t kFlagCompressed = 0x00000004;   // FS_COMPR_FL
constexpr std::uint32_t kFlagEncrypted = 0x00000800;    // FS_ENCRYPT_FL (fscrypt)
constexpr std::uint32_t kFlagJournalData = 0x00004000;  // FS_JOURNAL_DATA_FL
constexpr std::uint32_t kFlagNoCow = 0x00800000;        // FS_NOCOW_FL
constexpr std::uint32_t kFlagInlineData = 0x10000000;   // FS_INLINE_DATA_FL

// Facts of one file: its flags and a summary of its extents (FIEMAP, without a sync first, so
// data not yet allocated shows as delayed).
struct FileFacts {
    bool regular = false;
    bool blockDevice = false;
    std::uint64_t rdev = 0;      // a block device's own number
    Status flagsStatus;    // of FS_IOC_GETFLAGS
    std::uint32_t flags = 0;
    Status extentsStatus;  // of FS_IOC_FIEMAP
    std::uint64_t extents = 0;
    bool shared = false;         // FIEMAP_EXTENT_SHARED: another file or a snapshot holds it too
    bool encoded = false;        // FIEMAP_EXTENT_ENCODED: compressed or otherwise transformed
    bool inlined = false;        // DATA_INLINE, DATA_TAIL or NOT_ALIGNED: kept among metadata
    bool unknown = false;        // FIEMAP_EXTENT_UNKNOWN on an extent that is not merely delayed
    bool delayed = false;        // FIEMAP_EXTENT_DELALLOC: not on the device yet
};

// The mount id (0 where unknown) and st_dev of an open descriptor or of a path (links not
// followed): the key under which file system facts can be kept.
Status FileSystemKeyOf(int fd, std::uint64_t& mountId, std::uint64_t& device);
Status FileSystemKeyOf(const std::string& path, std::uint64_t& mountId, std::uint64_t& device);

// The file system facts of an open descriptor's file (any kind, O_PATH included). The mount is
// matched by mount id, or by device number where the kernel gives no id. The chain starts at the
// mount's device, or at its source when that is a block device node (Btrfs names a 0:N device).
Status QueryFileSystemFacts(int fd, FileSystemFacts& facts);

// Flags and extents of an open descriptor's file; a block device gets its number only.
Status QueryFileFacts(int fd, FileFacts& facts);
// The same for a descriptor already known to be a regular file: its flags and extents only.
Status QueryRegularFileFacts(int fd, FileFacts& facts);

// The chain of devices under MAJ:MIN: a partition's disk, a dm device's slaves, an md device's
// members, each one step deeper. A loop device ends its branch (its backing file is named). At
// most 64 devices, 16 steps deep.
Status ReadBlockDeviceChain(std::uint32_t major, std::uint32_t minor, std::vector<BlockDeviceFacts>& chain);

// FITRIM over the whole file system mounted at `mountPoint`: the device is told that the free
// blocks hold nothing. `trimmedBytes` is what the kernel reports. Needs CAP_SYS_ADMIN (EPERM
// without it); EOPNOTSUPP where the file system or device cannot.
Status TrimFileSystem(const std::string& mountPoint, std::uint64_t& trimmedBytes);

// Where an open file's data lies on its device: byte ranges (start, length), as FIEMAP gives them
// after a sync. Extents not yet placed (delayed, unknown, inline) are left out.
struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};
Status PhysicalExtents(int fd, std::vector<ByteRange>& ranges);
// FITRIM of one range of the file system that holds the open descriptor `fd`: the free blocks the
// file system finds there are discarded (ext4 takes the whole free stretch a range touches, Btrfs
// its unallocated device space as well), and `trimmedBytes` is what the kernel says it discarded.
// Needs CAP_SYS_ADMIN (EPERM).
Status TrimRange(int fd, const ByteRange& range, std::uint64_t& trimmedBytes);

// ---- where in a file its data lies ------------------------------------------------------------
// Offsets in the file (not on the device), sorted, each stretch inside [from, to).

// The stretches that hold data as lseek's SEEK_DATA and SEEK_HOLE find them. ext4, XFS and Btrfs
// count a preallocated (unwritten) extent as a hole here, although its blocks may still hold what
// the file held before (ext4's FALLOC_FL_ZERO_RANGE only marks them unwritten); a file system
// without the calls counts the whole file as data.
Status DataStretches(int fd, std::uint64_t from, std::uint64_t to, std::vector<ByteRange>& ranges);
// The stretches the file system has given the file, by FIEMAP's offsets in the file: written,
// preallocated and not yet placed (delayed) extents alike. EOPNOTSUPP where there is no FIEMAP
// (tmpfs).
Status AllocatedStretches(int fd, std::uint64_t from, std::uint64_t to, std::vector<ByteRange>& ranges);

// The incompatible-feature flags of the ext4 file system that holds an open descriptor, read from
// its superblock on the block device (which needs read access to the device: root, as a rule).
// EINVAL where that device holds no ext2/3/4 superblock.
constexpr std::uint32_t kExt4FeatureEaInode = 0x0400;  // EXT4_FEATURE_INCOMPAT_EA_INODE
Status Ext4IncompatFeatures(int fd, std::uint32_t& incompat);

// ---- free space -------------------------------------------------------------------------------
// What the free-space wipe needs beyond the folder handles above: the space left on a file system,
// files and folders it makes inside a folder handle (never through a path, never following a
// link), writes past the page cache, and what the file system keeps out of any file's reach.

struct FreeSpace {
    std::uint64_t blockSize = 0;       // the fundamental block size (f_frsize)
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;       // every free block, the superuser's reserve included
    std::uint64_t availableBytes = 0;  // what the caller may fill
    std::uint64_t totalInodes = 0;     // 0 where the file system has no fixed count
    std::uint64_t freeInodes = 0;
};

// statvfs of the file system that holds `path`, or the open folder.
Status FreeSpaceOf(const std::string& path, FreeSpace& space);
Status SpaceOf(const Folder& folder, FreeSpace& space);

// In the folder open as `folderFd`: a new empty regular file (O_CREAT | O_EXCL | O_NOFOLLOW,
// mode 0600), closed at once; unlinkat of a file (a folder is refused); fsync of the folder.
Status CreateEmptyFileAt(int folderFd, const std::string& name);
Status DeleteFileAt(int folderFd, const std::string& name);
Status SyncFolderAt(int folderFd);

// A new folder `name` in `parent` (mode 0700; EEXIST when the name is taken), opened.
Status MakeFolderIn(const Folder& parent, const std::string& name, Folder& made);
// The folder `name` in `parent`, never through a link (ELOOP or ENOTDIR otherwise).
Status OpenFolderIn(const Folder& parent, const std::string& name, Folder& folder);
// A new regular file `name` in `folder` (mode 0600; EEXIST when the name is taken), open for
// reading and writing.
Status CreateFileIn(const Folder& folder, const std::string& name, File& file);
// A file in `folder` that has no name yet (O_TMPFILE, mode 0600): whatever is written to it is
// complete before LinkOpenFile gives it its name (EEXIST when that is taken). A process killed
// before that leaves nothing behind.
Status CreateUnnamedFileIn(const Folder& folder, File& file);
// A further name `name` in `folder` for an open regular file (its first one, for an unnamed file):
// the file held open is named, whatever took its other names meanwhile.
Status LinkOpenFile(const File& file, const Folder& folder, const std::string& name);
// The existing regular file `name` in `folder`, never through a link and never blocking, open for
// writing (`write`) or reading only; EINVAL for anything but a regular file.
Status OpenFileIn(const Folder& folder, const std::string& name, bool write, File& file);
// A new empty regular file `name` in `folder`, closed again at once.
Status CreateEmptyFileIn(const Folder& folder, const std::string& name);
// A further name `to` in `toFolder` for the entry `from` of `fromFolder` (linkat, no link followed).
Status LinkIn(const Folder& fromFolder, const std::string& from, const Folder& toFolder, const std::string& to);
// The names in a folder from its top, "." and ".." left out, with what each is (lstat: links are
// not followed); at most `maxEntries` when that is not 0, so that a huge folder can be emptied in
// batches with a bounded memory. The handle stays unmoved.
Status ListSome(const Folder& folder, std::vector<DirEntry>& entries, std::size_t maxEntries);
// The permission bits of the file `name` in `folder` (fchmodat): a change of its inode alone.
Status SetModeIn(const Folder& folder, const std::string& name, std::uint32_t mode);
// syncfs of the file system the folder is on: every change waiting in its log is written (XFS
// gathers changes in memory that a folder's fsync alone does not write).
Status SyncFileSystemOf(const Folder& folder);
// flock(LOCK_EX | LOCK_NB) on an open file, held until it is closed: EBUSY while another open
// file holds it, so that a second process sees the first one's live work.
Status TryLockFile(const File& file);
// The user the process acts as (geteuid), the owner of everything it creates; the owner of an
// open file or folder; this process's id.
std::uint32_t EffectiveUser();
Status OwnerOf(int fd, std::uint32_t& owner);
std::uint64_t ProcessId();

// Writes through `file` from here on go straight to the device, past the page cache (O_DIRECT),
// and must then be aligned to kReadBackAlignment in memory, offset and length (EINVAL otherwise,
// and where the file system refuses it); false turns it off again.
Status SetDirectWrites(File& file, bool on);
// Starts writing a range to the device and returns at once (sync_file_range); AwaitWriteback
// returns once a range has been written. Neither makes the file's metadata durable: SyncData does.
Status StartWriteback(const File& file, std::uint64_t offset, std::uint64_t length);
Status AwaitWriteback(const File& file, std::uint64_t offset, std::uint64_t length);

// Free space that statfs counts as used and no file can take: XFS's pool of reserved blocks (5 %
// of the file system, at most 8192 blocks; asked for with CAP_SYS_ADMIN, otherwise that default).
// `uncounted`: XFS also keeps free blocks in every allocation group (its free list, the blocks set
// aside for its metadata btrees) whose number it does not give. 0 and false elsewhere.
Status HiddenReserve(int folderFd, std::uint64_t& bytes, bool& uncounted);
// ext4 keeps free clusters in reserve (2 % of the file system, at most 4096) that file data never
// takes, so that delayed allocation and deleting still work on a full file system: their size in
// bytes, read (never written) from /sys/fs/ext4/DEV/reserved_clusters. 0 for any other file
// system; ENOENT where sysfs does not say.
Status Ext4ReservedBytes(int folderFd, std::uint64_t& bytes);

// ext4's journal checkpoint (EXT4_IOC_CHECKPOINT, Linux 5.14) for the file system of the folder
// open as `folderFd`: every committed change is written to its home blocks and the journal is
// emptied; with `zeroOut` the journal's blocks are then overwritten with zeros. Needs
// CAP_SYS_ADMIN (EPERM); ENOTTY, EINVAL or ENODEV where there is no such journal.
Status CheckpointJournal(int folderFd, bool zeroOut);

// ---- files a host writes beside the work ------------------------------------------------------

// Whether `path` could be written: an existing file is opened for writing and closed again (never
// truncated, never blocking on a FIFO); a missing one is probed in its folder with an unnamed
// file (O_TMPFILE) that vanishes on close, or, where the file system has none, the folder's write
// and search permission. Nothing is created, emptied or left behind.
Status CheckWritable(const std::string& path);

// ---- names an erase leaves behind ---------------------------------------------------------------

// Whether CheckpointJournal could run on the file system of the folder open as `folderFd`, asked
// without doing it (the checkpoint's dry run): Ok, EPERM without CAP_SYS_ADMIN, ENOTTY, EINVAL or
// ENODEV where there is no such journal or the kernel is older than the call.
Status CanCheckpointJournal(int folderFd);

}  // namespace vantor::platform
