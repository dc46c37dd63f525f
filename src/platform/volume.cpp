// The mounted file system under a path: the mount from the storage facts, the UUID and label from
// the superblock through libblkid (root can read it), else from the udev links in /dev/disk.

#include "platform/volume.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/platform.h"

namespace vantor::platform {

namespace {

// The superblock's own words, read with the device open read-only: nothing is cached or written.
bool ProbeSuperblock(const std::string& device, std::string& uuid, std::string& label) {
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (probe == nullptr) return false;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
    const bool found = blkid_do_safeprobe(probe) == 0;
    if (found) {
        const char* value = nullptr;
        if (blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value) uuid = value;
        if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value) label = value;
    }
    blkid_free_probe(probe);
    return found;
}

// The name of the link in `folder` that points at the block device `rdev` (udev writes the
// UUID and the label there, with unsafe characters as \xHH, which is left as it stands).
std::string LinkNameFor(const char* folder, dev_t rdev) {
    DIR* dir = ::opendir(folder);
    if (dir == nullptr) return {};
    std::string name;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == rdev) {
            name = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return name;
}

// A descriptor of `path`, or of its nearest ancestor that still exists: a deleted item's folder is
// on the same file system (the walk never crosses a mount).
int OpenNearest(const std::string& path) {
    std::string probe = path;
    for (;;) {
        const int fd = ::open(probe.empty() ? "." : probe.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || probe.empty() || probe == "/") return fd;
        while (probe.size() > 1 && probe.back() == '/') probe.pop_back();
        const std::size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos) probe.clear();  // a relative name: the current folder
        else probe.erase(slash == 0 ? 1 : slash);
    }
}

}  // namespace

bool VolumeKeyOf(const std::string& path, std::uint64_t& mountId, std::uint64_t& device) {
    const int fd = OpenNearest(path);
    if (fd < 0) return false;
    const bool known = FileSystemKeyOf(fd, mountId, device).ok();
    ::close(fd);
    return known;
}

std::optional<Volume> VolumeOf(const std::string& path) {
    const int fd = OpenNearest(path);
    if (fd < 0) return std::nullopt;
    FileSystemFacts facts;
    QueryFileSystemFacts(fd, facts);
    ::close(fd);
    if (!facts.mountFound) return std::nullopt;

    Volume volume;
    volume.Device = static_cast<dev_t>(facts.device);
    volume.MountId = facts.mountId;
    volume.MountPoint = facts.mount.mountPoint;
    volume.Type = facts.mount.fsType;
    volume.Source = facts.mount.source;
    struct stat source {};
    if (volume.Source.rfind("/dev/", 0) == 0 && ::stat(volume.Source.c_str(), &source) == 0 &&
        S_ISBLK(source.st_mode)) {
        if (!ProbeSuperblock(volume.Source, volume.Uuid, volume.Label)) {
            volume.Uuid = LinkNameFor("/dev/disk/by-uuid", source.st_rdev);
            volume.Label = LinkNameFor("/dev/disk/by-label", source.st_rdev);
        }
        volume.Drive = DriveOf(source.st_rdev);
    } else if (facts.mount.major != 0) {
        volume.Drive = DriveOf(makedev(facts.mount.major, facts.mount.minor));
    }
    return volume;
}

}  // namespace vantor::platform
