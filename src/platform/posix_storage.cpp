// Storage facts on Linux: fstatfs, statx's mount id matched in /proc/self/mountinfo, the file's
// flags and FIEMAP extents, the block-device chain in sysfs, active swap and FITRIM. Facts only:
// nothing here judges them, and nothing here writes anything but FITRIM's request.

#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#ifndef STATX_MNT_ID
// Gathers facts about where a file lives. QueryFileSystemFacts takes the file system's magic from
// fstatfs and its mount id and device from statx, finds the matching mountinfo line, walks the
// block devices beneath it through sysfs, and keeps the active swap areas that share one of those
// devices. QueryFileFacts adds a file's inode flags and a summary of its FIEMAP extents. Further
// helpers list one file's physical extents, data stretches and allocated stretches, read an ext4
// superblock field, and send FITRIM. A failure in a later step is kept in the facts' own status
// fields instead of ending the query.
#define STATX_MNT_ID 0x00001000U
#endif

namespace vantor::platform {

namespace {

// The f_type of tmpfs, whose pages may go to any swap area.
constexpr std::uint64_t kTmpfsMagic = 0x01021994;
// These two bound the sysfs walk: at most 64 devices, and at most 16 levels below the start.
constexpr std::size_t kMaxChainDevices = 64;
constexpr int kMaxChainDepth = 16;

// The whole of a small kernel file (sysfs, procfs), or false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // EINTR is retried. A read that fails partway still returns true with the text read so
        // far, since only a failed open gives false.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return true;
}

// The first line of a sysfs attribute, without its newline; empty when it cannot be read.
std::string ReadAttribute(const std::string& path) {
    std::string text;
    // An unreadable file and an empty one both give an empty string, which never equals "1", so
    // flags read from either come out false.
    if (!ReadSmallFile(path, text)) return {};
    const auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

bool Exists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a dangling link counts as absent.
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field) fields.push_back(field);
    return fields;
}

// Parses "8:1" as 8 and 1. Text after the minor number is ignored, and a missing colon or number
// fails.
bool ParseMajorMinor(const std::string& text, std::uint32_t& major, std::uint32_t& minor) {
    char* end = nullptr;
    const unsigned long first = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ':') return false;
    const char* second = end + 1;
    const unsigned long last = std::strtoul(second, &end, 10);
    if (end == second) return false;
    major = static_cast<std::uint32_t>(first);
    minor = static_cast<std::uint32_t>(last);
    return true;
}

// One line: id parent MAJ:MIN root mountpoint options [optional fields...] - type source super.
bool ParseMountLine(const std::string& line, MountFacts& mount) {
    const std::vector<std::string> fields = SplitFields(line);
    // Optional fields start at index 6 and end at the lone dash, so with none the dash sits at 6.
    // For example, "25 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw" has its dash at 7, type
    // ext4, source /dev/sda2 and superblock options rw.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // The type and source after the dash are required, while the superblock options may be absent.
    if (dash + 2 >= fields.size()) return false;
    mount.mountId = std::strtoull(fields[0].c_str(), nullptr, 10);
    if (!ParseMajorMinor(fields[2], mount.major, mount.minor)) return false;
    mount.root = UnescapeMountField(fields[3]);
    mount.mountPoint = UnescapeMountField(fields[4]);
    mount.mountOptions = fields[5];
    mount.fsType = fields[dash + 1];
    mount.source = UnescapeMountField(fields[dash + 2]);
    mount.superOptions = dash + 3 < fields.size() ? fields[dash + 3] : std::string();
    return true;
}

// The mount with this id, or where the kernel gives none, the first one of this device.
bool FindMount(std::uint64_t mountId, std::uint64_t device, MountFacts& found) {
    for (MountFacts& mount : ListMounts()) {
        // A mountId of 0 means statx gave none, so the first mount of the same device is taken;
        // several mounts of one device then resolve to the first one listed.
        const bool match = mountId != 0 ? mount.mountId == mountId
                                        : makedev(mount.major, mount.minor) == device;
        if (match) {
            found = std::move(mount);
            return true;
        }
    }
    return false;
}

std::string Parent(const std::string& dir) {
    const auto slash = dir.find_last_of('/');
    // Returns the folder above dir, so "/sys/block/sda/sda1" gives "/sys/block/sda", and a path
    // with no slash, or only a leading one, gives "/".
    return slash == std::string::npos || slash == 0 ? std::string("/") : dir.substr(0, slash);
}

std::string RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    // Returns empty when the path cannot be resolved, leaving errno as realpath set it.
    if (!resolved) return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Adds the device whose sysfs folder is `dir`, then what lies under it.
void AddDevice(const std::string& dir, int depth, std::vector<BlockDeviceFacts>& chain) {
    if (chain.size() >= kMaxChainDevices || depth > kMaxChainDepth) return;
    BlockDeviceFacts device;
    // A folder without a readable dev attribute is not treated as a device and is skipped.
    if (!ParseMajorMinor(ReadAttribute(dir + "/dev"), device.major, device.minor)) return;
    device.name = dir.substr(dir.find_last_of('/') + 1);
    device.depth = depth;
    device.partition = Exists(dir + "/partition");
    // A partition has no queue of its own: it shares its disk's.
    const std::string disk = device.partition ? Parent(dir) : dir;
    // Queue attributes come from the disk. Each flag is true only when its file reads exactly 1;
    // discard is true when discard_max_bytes is above 0.
    device.rotational = ReadAttribute(disk + "/queue/rotational") == "1";
    device.discard = std::strtoull(ReadAttribute(disk + "/queue/discard_max_bytes").c_str(), nullptr, 10) > 0;
    device.removable = ReadAttribute(disk + "/removable") == "1";
    device.dm = Exists(dir + "/dm");
    if (device.dm) {
        device.dmUuid = ReadAttribute(dir + "/dm/uuid");
        // A dm device counts as crypt when its uuid starts with CRYPT-.
        device.dmCrypt = device.dmUuid.rfind("CRYPT-", 0) == 0;
    }
    device.md = Exists(dir + "/md");
    device.loop = Exists(dir + "/loop");
    if (device.loop) device.backingFile = ReadAttribute(dir + "/loop/backing_file");
    // Each device is pushed before the devices below it, so chain[0] is the starting device and
    // depth counts steps down from it.
    chain.push_back(device);

    if (device.partition) {
        // A partition leads only to its own disk.
        AddDevice(disk, depth + 1, chain);
        return;
    }
    // Otherwise the devices this one is built on are its slaves entries. All of them are read
    // before recursing, and entries whose link cannot be resolved are skipped.
    DIR* slaves = opendir((dir + "/slaves").c_str());
    if (!slaves) return;
    std::vector<std::string> below;
    while (const dirent* entry = readdir(slaves)) {
        if (entry->d_name[0] == '.') continue;
        below.push_back(RealPath(dir + "/slaves/" + entry->d_name));
    }
    closedir(slaves);
    for (const std::string& slave : below) {
        if (!slave.empty()) AddDevice(slave, depth + 1, chain);
    }
}

// Where the chain of a file system starts: the mount's device, or its source when the kernel
// names an anonymous device for it (Btrfs does) and the source is a block device node.
bool ChainStart(const FileSystemFacts& facts, std::uint32_t& major, std::uint32_t& minor) {
    // The mount has a real device number.
    if (facts.mountFound && facts.mount.major != 0) {
        major = facts.mount.major;
        minor = facts.mount.minor;
        return true;
    }
    // The mount's device is anonymous, but its source names a block device node, so that node's
    // rdev starts the chain.
    if (facts.mountFound && !facts.mount.source.empty() && facts.mount.source[0] == '/') {
        struct stat st {};
        if (stat(facts.mount.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            major = ::major(st.st_rdev);
            minor = ::minor(st.st_rdev);
            return true;
        }
    }
    // With no mount found, the statx device is used when its major number is nonzero; otherwise no
    // chain is read.
    if (!facts.mountFound && ::major(facts.device) != 0) {
        major = ::major(facts.device);
        minor = ::minor(facts.device);
        return true;
    }
    return false;
}

using DeviceSet = std::set<std::pair<std::uint32_t, std::uint32_t>>;

DeviceSet DevicesOf(const std::vector<BlockDeviceFacts>& chain) {
    DeviceSet set;
    for (const BlockDeviceFacts& device : chain) set.emplace(device.major, device.minor);
    return set;
}

// The device numbers under a swap area: its own device, or the file system of a swap file.
DeviceSet SwapDevices(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return {};
    // A swap partition starts at the device it names, and a swap file at the device of the file
    // system holding it.
    const dev_t start = S_ISBLK(st.st_mode) ? st.st_rdev : st.st_dev;
    std::vector<BlockDeviceFacts> chain;
    ReadBlockDeviceChain(::major(start), ::minor(start), chain);
    DeviceSet set = DevicesOf(chain);
    // The starting device is counted even when its chain cannot be read.
    set.emplace(::major(start), ::minor(start));
    return set;
}

// Active swap that shares a device with the chain; for tmpfs, whose pages go to any swap, all.
void FindSwaps(FileSystemFacts& facts) {
    std::string text;
    if (!ReadSmallFile("/proc/swaps", text)) return;
    const DeviceSet ours = DevicesOf(facts.devices);
    const bool anySwap = facts.magic == kTmpfsMagic;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.size() < 4) continue;
        // The columns are filename, type, size, used and priority. The fourth one, the amount in
        // use, is kept with the unescaped name.
        SwapFacts swap{UnescapeMountField(fields[0]), std::strtoull(fields[3].c_str(), nullptr, 10)};
        bool shared = anySwap;
        if (!shared) {
            // A swap area is kept when any device beneath it is also in the file system's chain.
            for (const auto& device : SwapDevices(swap.name)) shared = shared || ours.count(device) != 0;
        }
        if (shared) facts.swaps.push_back(std::move(swap));
    }
}

Status KeyOf(int dirfd, const char* path, int flags, std::uint64_t& mountId, std::uint64_t& device) {
    struct statx info {};
    if (statx(dirfd, path, flags, STATX_TYPE | STATX_MNT_ID, &info) != 0) return Status::Error(errno);
    // Kernels that cannot report a mount id leave STATX_MNT_ID out of stx_mask. The id is then 0,
    // which makes FindMount fall back to the device number.
    mountId = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    device = makedev(info.stx_dev_major, info.stx_dev_minor);
    return Status::Ok();
}

void SummariseExtents(const fiemap_extent& extent, FileFacts& facts) {
    const std::uint32_t flags = extent.fe_flags;
    // Folds one extent's flags into the file's summary: once shared, encoded or inlined is set,
    // later extents never clear it.
    facts.shared = facts.shared || (flags & FIEMAP_EXTENT_SHARED);
    facts.encoded = facts.encoded || (flags & FIEMAP_EXTENT_ENCODED);
    facts.inlined = facts.inlined ||
                    (flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_NOT_ALIGNED));
    // Delayed allocation sets UNKNOWN as well: that data is still only in memory.
    if (flags & FIEMAP_EXTENT_DELALLOC)
        facts.delayed = true;
    else if (flags & FIEMAP_EXTENT_UNKNOWN)
        facts.unknown = true;
}

// Every extent of an open file that reaches into [from, to), in order, through FIEMAP in batches.
template <typename Visit>
Status ForEachExtent(int fd, std::uint32_t flags, Visit visit, std::uint64_t from = 0, std::uint64_t to = ~0ULL) {
    // Each FIEMAP call asks for up to 128 extents, so the buffer holds the header followed by that
    // many extent records.
    constexpr std::uint32_t kBatch = 128;
    std::vector<std::uint8_t> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::uint64_t start = from;
    for (;;) {
        if (start >= to) return Status::Ok();
        // The buffer is cleared before every call so that no extent from the previous batch is
        // read as new.
        std::memset(buffer.data(), 0, buffer.size());
        map->fm_start = start;
        // The request covers the rest of the range; with the default to, it reaches the largest
        // offset.
        map->fm_length = to - start;
        map->fm_flags = flags;
        map->fm_extent_count = kBatch;
        if (ioctl(fd, FS_IOC_FIEMAP, map) != 0) return Status::Error(errno);
        // No extents means the rest of the range has nothing allocated, or the file is empty.
        if (map->fm_mapped_extents == 0) return Status::Ok();
        bool last = false;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            // An extent that starts before from but reaches into the range is visited whole, and
            // callers clip it.
            visit(extent);
            last = (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
            // The next batch starts where this batch's last extent ends. For example, 300 extents
            // arrive as batches of 128, 128 and 44, and the short last batch or the LAST flag ends
            // the loop.
            start = extent.fe_logical + extent.fe_length;
        }
        if (last || map->fm_mapped_extents < kBatch) return Status::Ok();
    }
}

Status ReadExtents(int fd, FileFacts& facts) {
    // Flags 0 means no sync first, so data still only in memory shows up as delayed or unknown
    // extents.
    return ForEachExtent(fd, 0, [&](const fiemap_extent& extent) {
        SummariseExtents(extent, facts);
        ++facts.extents;
    });
}

}  // namespace

// mountinfo and /proc/swaps write a blank, a tab, a newline and a backslash as \ooo.
std::string UnescapeMountField(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The first digit may only be 0 to 3, so the value fits a byte. \040 gives 0*64+4*8+0 =
        // 32, a blank, so "/mnt/a\040b" becomes "/mnt/a b"; a backslash not followed by three such
        // digits is copied as is.
        const auto octal = [&](std::size_t at, char highest) {
            return at < field.size() && field[at] >= '0' && field[at] <= highest;
        };
        if (field[i] == '\\' && octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<MountFacts> ListMounts() {
    std::vector<MountFacts> mounts;
    std::string text;
    // An unreadable mountinfo gives an empty list, and lines that do not parse are left out.
    if (!ReadSmallFile("/proc/self/mountinfo", text)) return mounts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        MountFacts mount;
        if (ParseMountLine(line, mount)) mounts.push_back(std::move(mount));
    }
    return mounts;
}

bool MountFacts::HasOption(const std::string& option) const {
    // Returns true only when option is a whole item of the per-mount or the superblock list. "ro"
    // does not match "rox", and an option with a value must be passed with it, as in
    // "errors=remount-ro".
    for (const std::string* list : {&mountOptions, &superOptions}) {
        std::istringstream in(*list);
        std::string item;
        while (std::getline(in, item, ',')) {
            if (item == option) return true;
        }
    }
    return false;
}

Status FileSystemKeyOf(int fd, std::uint64_t& mountId, std::uint64_t& device) {
    // An empty path with AT_EMPTY_PATH asks about fd itself.
    return KeyOf(fd, "", AT_EMPTY_PATH, mountId, device);
}

Status FileSystemKeyOf(const std::string& path, std::uint64_t& mountId, std::uint64_t& device) {
    // A final symbolic link is examined itself, and an automount point is not triggered.
    return KeyOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mountId, device);
}

Status ReadBlockDeviceChain(std::uint32_t major, std::uint32_t minor, std::vector<BlockDeviceFacts>& chain) {
    const std::string link = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    // /sys/dev/block/MAJ:MIN links to the device's folder, and the resolved path is what AddDevice
    // walks. Devices are appended to chain, which is not cleared first.
    const std::string dir = RealPath(link);
    if (dir.empty()) return Status::Error(errno ? errno : ENOENT);
    AddDevice(dir, 0, chain);
    return Status::Ok();
}

Status QueryFileSystemFacts(int fd, FileSystemFacts& facts) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return Status::Error(errno);
    facts.magic = static_cast<std::uint64_t>(fs.f_type);
    // Only fstatfs and statx failures end the query. A missing mount, chain or swap list leaves
    // those facts empty, and a failed chain read is kept in chainStatus.
    const Status key = FileSystemKeyOf(fd, facts.mountId, facts.device);
    if (!key.ok()) return key;
    facts.mountFound = FindMount(facts.mountId, facts.device, facts.mount);
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    if (ChainStart(facts, major, minor)) facts.chainStatus = ReadBlockDeviceChain(major, minor, facts.devices);
    // Runs after the chain is read, because swap areas are matched against facts.devices.
    FindSwaps(facts);
    return Status::Ok();
}

Status QueryFileFacts(int fd, FileFacts& facts) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return Status::Error(errno);
    facts.regular = S_ISREG(st.st_mode);
    facts.blockDevice = S_ISBLK(st.st_mode);
    // rdev is set only for block devices, and anything that is not a regular file returns Ok
    // without extents.
    if (facts.blockDevice) facts.rdev = st.st_rdev;
    if (!facts.regular) return Status::Ok();
    return QueryRegularFileFacts(fd, facts);
}

Status QueryRegularFileFacts(int fd, FileFacts& facts) {
    facts.regular = true;
    int flags = 0;
    // Flag and extent failures are stored in their own statuses, and this call itself always
    // returns Ok.
    facts.flagsStatus = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? Status::Ok() : Status::Error(errno);
    if (facts.flagsStatus.ok()) facts.flags = static_cast<std::uint32_t>(flags);
    facts.extentsStatus = ReadExtents(fd, facts);
    return Status::Ok();
}

Status PhysicalExtents(int fd, std::vector<ByteRange>& ranges) {
    // Extents that have no settled place on the device are left out.
    constexpr std::uint32_t kNotPlaced = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_INLINE |
                                         FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_NOT_ALIGNED;
    // FIEMAP_FLAG_SYNC has the kernel write the file's dirty data first, so delayed allocations
    // get a physical place. Each range holds a device offset and a length.
    return ForEachExtent(fd, FIEMAP_FLAG_SYNC, [&](const fiemap_extent& extent) {
        if ((extent.fe_flags & kNotPlaced) == 0) ranges.push_back({extent.fe_physical, extent.fe_length});
    });
}

Status DataStretches(int fd, std::uint64_t from, std::uint64_t to, std::vector<ByteRange>& ranges) {
    constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // to is clipped to the largest off_t so that it can be passed to lseek.
    to = std::min(to, kMaxOffset);
    for (std::uint64_t at = from; at < to;) {
        // For example, data at 0–8192, a hole up to 16384 and data up to 20480 at the file's end
        // give {0,8192} and {16384,4096}; the end of the file counts as a hole.
        const off_t data = lseek(fd, static_cast<off_t>(at), SEEK_DATA);
        // ENXIO: no data from here to the end of the file.
        if (data < 0) return errno == ENXIO ? Status::Ok() : Status::Error(errno);
        if (static_cast<std::uint64_t>(data) >= to) break;
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0) return Status::Error(errno);
        // A file that shrank between the two calls: its end is a hole.
        if (hole <= data) break;
        const std::uint64_t end = std::min(static_cast<std::uint64_t>(hole), to);
        ranges.push_back({static_cast<std::uint64_t>(data), end - static_cast<std::uint64_t>(data)});
        at = end;
    }
    return Status::Ok();
}

Status AllocatedStretches(int fd, std::uint64_t from, std::uint64_t to, std::vector<ByteRange>& ranges) {
    return ForEachExtent(
        fd, 0,
        [&](const fiemap_extent& extent) {
            // Ranges are logical and clipped to [from, to): an extent at 0 of 65536 bytes, with
            // from 4096 and to 8192, gives {4096,4096}.
            const std::uint64_t start = std::max<std::uint64_t>(extent.fe_logical, from);
            const std::uint64_t end = std::min<std::uint64_t>(extent.fe_logical + extent.fe_length, to);
            if (start < end) ranges.push_back({start, end - start});
        },
        from, to);
}

Status Ext4IncompatFeatures(int fd, std::uint32_t& incompat) {
    incompat = 0;
    struct stat st {};
    if (fstat(fd, &st) != 0) return Status::Error(errno);
    const std::string number = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // udev's link by number, else the kernel's name for the device.
    std::vector<std::string> nodes = {"/dev/block/" + number};
    std::string uevent;
    if (ReadSmallFile("/sys/dev/block/" + number + "/uevent", uevent)) {
        std::istringstream in(uevent);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("DEVNAME=", 0) == 0) nodes.push_back("/dev/" + line.substr(8));
    }
    int error = ENOENT;
    for (const std::string& node : nodes) {
        const int device = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (device < 0) {
            // A refusal such as EACCES replaces the initial ENOENT and then stays, so a node that
            // exists but cannot be opened outranks one that is missing.
            if (error == ENOENT) error = errno;
            continue;
        }
        struct stat nodeInfo {};
        // Only the node of the very device the file system sits on is read.
        if (fstat(device, &nodeInfo) != 0 || !S_ISBLK(nodeInfo.st_mode) || nodeInfo.st_rdev != st.st_dev) {
            close(device);
            continue;
        }
        std::uint8_t super[1024];
        // Reads the 1024 bytes at offset 1024, where the ext superblock lies.
        const ssize_t got = pread(device, super, sizeof super, 1024);
        // errno is saved before close, which may change it.
        const int readError = errno;
        close(device);
        // A short read counts as EIO.
        if (got != static_cast<ssize_t>(sizeof super)) return Status::Error(got < 0 ? readError : EIO);
        const auto le16 = [&](std::size_t at) { return static_cast<std::uint32_t>(super[at] | super[at + 1] << 8); };
        // The field at 0x38 must hold the same value as kExt4Magic, or the result is EINVAL.
        if (le16(0x38) != 0xEF53) return Status::Error(EINVAL);
        // Joins two little-endian 16-bit fields into 32 bits: bytes 01 02 03 04 at offset 0x60
        // give 0x04030201.
        incompat = le16(0x60) | le16(0x62) << 16;
        return Status::Ok();
    }
    return Status::Error(error);
}

Status TrimRange(int fd, const ByteRange& range, std::uint64_t& trimmedBytes) {
    trimmedBytes = 0;
    fstrim_range request{};
    request.start = range.start;
    request.len = range.length;
    request.minlen = 0;
    // FITRIM works through any descriptor on the file system and discards free space inside the
    // range. A minlen of 0 sets no minimum of its own, and the kernel writes the number of trimmed
    // bytes back into len; on failure the result stays 0.
    if (ioctl(fd, FITRIM, &request) != 0) return Status::Error(errno);
    trimmedBytes = request.len;
    return Status::Ok();
}

Status TrimFileSystem(const std::string& mountPoint, std::uint64_t& trimmedBytes) {
    trimmedBytes = 0;
    const int fd = open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::Error(errno);
    fstrim_range range{};
    range.start = 0;
    // Starting at 0 with the largest length covers the whole file system.
    range.len = ULLONG_MAX;
    range.minlen = 0;
    const Status result = ioctl(fd, FITRIM, &range) == 0 ? Status::Ok() : Status::Error(errno);
    if (result.ok()) trimmedBytes = range.len;
    // The descriptor is closed whether or not the trim succeeded.
    close(fd);
    return result;
}

}  // namespace vantor::platform
