// Whole drives on Linux: /sys/block for what each one is, /proc/self/mountinfo, /proc/swaps and
// the holders folders for what keeps it busy. Every mount and swap area is followed down its
// device chain (partition to disk, device mapper and md to their members), so a disk under an
// encrypted or mirrored root still shows as holding the running system.

#include "platform/drives.h"

#include "platform/platform.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace vantor::platform {

namespace {

const std::string kSysBlock = "/sys/block/";

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    return line;
}

// Vendors pad model and vendor strings with blanks.
std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool DeviceNumber(const std::string& text, dev_t& device) {
    unsigned int major = 0;
    unsigned int minor = 0;
    char colon = 0;
    std::istringstream in(text);
    if (!(in >> major >> colon >> minor) || colon != ':') return false;
    device = makedev(major, minor);
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The serial number: virtio and NVMe name it in sysfs; SCSI and SATA disks give the unit serial
// number page (0x80) of their vital product data, whose text starts at byte 4.
std::string SerialOf(const std::string& dir) {
    for (const char* attribute : {"/serial", "/device/serial"}) {
        std::string serial = Trimmed(FirstLine(dir + attribute));
        if (!serial.empty()) return serial;
    }
    std::ifstream page(dir + "/device/vpd_pg80", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    if (bytes.size() > 4 && static_cast<unsigned char>(bytes[1]) == 0x80) {
        const std::size_t length = static_cast<unsigned char>(bytes[3]);
        return Trimmed(bytes.substr(4, length));
    }
    return {};
}

std::string TransportOf(const std::string& name, const std::string& sysPath) {
    if (name.rfind("loop", 0) == 0) return "loop";
    for (const auto& [marker, transport] : std::initializer_list<std::pair<const char*, const char*>>{
             {"/usb", "usb"}, {"/nvme", "nvme"}, {"/virtio", "virtio"}, {"/mmc_host", "mmc"},
             {"/ata", "sata"}, {"/host", "scsi"}}) {
        if (sysPath.find(marker) != std::string::npos) return transport;
    }
    return {};
}

std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : resolved.string();
}

// The whole drives under a device: the device itself when it is one, a partition's disk, the
// members of a device-mapper or md device, each followed down. A loop device ends its branch:
// the file behind it lies on a file system whose own mount is counted where it is.
std::set<std::string> DrivesUnder(dev_t device, const std::set<std::string>& drives) {
    std::vector<BlockDeviceFacts> chain;
    ReadBlockDeviceChain(major(device), minor(device), chain);
    std::set<std::string> found;
    for (const BlockDeviceFacts& link : chain) {
        if (!link.partition && drives.count(link.name) != 0) found.insert(link.name);
    }
    return found;
}

bool IsSystemMountPoint(const std::string& mountPoint) {
    return mountPoint == "/" || mountPoint == "/boot" || mountPoint == "/boot/efi" || mountPoint == "/usr";
}

// The block device a mount line names: its MAJ:MIN, or where the kernel gives an anonymous one
// (Btrfs), the source when that is a device node.
bool MountDevice(dev_t named, const std::string& source, dev_t& device) {
    device = named;
    if (major(device) != 0) return true;
    struct stat st {};
    if (!source.empty() && source[0] == '/' && stat(source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
        device = st.st_rdev;
        return true;
    }
    return false;
}

void AddUse(std::map<std::string, std::vector<DriveUse>>& uses, const std::set<std::string>& drives,
            DriveUse::Kind kind, const std::string& what) {
    for (const std::string& drive : drives) {
        auto& list = uses[drive];
        const bool known = std::any_of(list.begin(), list.end(), [&](const DriveUse& use) {
            return use.kind == kind && use.what == what;
        });
        if (!known) list.push_back(DriveUse{kind, what});
    }
}

void FindMounts(const std::set<std::string>& drives, std::map<std::string, std::vector<DriveUse>>& uses) {
    for (const MountFacts& mount : ListMounts()) {
        dev_t device = 0;
        if (!MountDevice(makedev(mount.major, mount.minor), mount.source, device)) continue;
        const std::set<std::string> under = DrivesUnder(device, drives);
        const std::string what = mount.source + " mounted on " + mount.mountPoint;
        AddUse(uses, under, DriveUse::Kind::Mounted, what);
        // The same words as the mount: the kind says that it is the running system's.
        if (IsSystemMountPoint(mount.mountPoint)) AddUse(uses, under, DriveUse::Kind::System, what);
    }
}

void FindSwaps(const std::set<std::string>& drives, std::map<std::string, std::vector<DriveUse>>& uses) {
    std::ifstream in("/proc/swaps");
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        if (!(fields >> name)) continue;
        name = UnescapeMountField(name);
        struct stat st {};
        if (stat(name.c_str(), &st) != 0) continue;
        const dev_t device = S_ISBLK(st.st_mode) ? st.st_rdev : st.st_dev;
        const std::set<std::string> under = DrivesUnder(device, drives);
        AddUse(uses, under, DriveUse::Kind::Swap, "active swap on " + name);
        AddUse(uses, under, DriveUse::Kind::System, "active swap on " + name);
    }
}

// What sits on top of a drive or its partitions: device mapper (named by its dm name), md, bcache.
void FindHolders(const std::string& name, const std::vector<std::string>& parts,
                 std::map<std::string, std::vector<DriveUse>>& uses) {
    std::vector<std::string> folders{kSysBlock + name};
    for (const std::string& part : parts) folders.push_back(kSysBlock + name + "/" + part);
    for (const std::string& folder : folders) {
        for (const std::string& holder : FolderNames(folder + "/holders")) {
            const std::string dmName = FirstLine(kSysBlock + holder + "/dm/name");
            const std::string shown = dmName.empty() ? holder : holder + " (" + dmName + ")";
            AddUse(uses, {name}, DriveUse::Kind::Holder,
                   folder.substr(folder.find_last_of('/') + 1) + " held by " + shown);
        }
    }
}

// A loop device set up on a drive's node (or a partition's) reaches the drive without showing in
// its holders folder.
void FindLoopsOnDevices(const std::map<dev_t, std::string>& deviceToDrive,
                        std::map<std::string, std::vector<DriveUse>>& uses) {
    for (const std::string& loop : FolderNames(kSysBlock)) {
        std::string backing = FirstLine(kSysBlock + loop + "/loop/backing_file");
        if (backing.empty()) continue;
        struct stat st {};
        if (stat(backing.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
        const auto drive = deviceToDrive.find(st.st_rdev);
        if (drive != deviceToDrive.end() && drive->second != loop) {
            AddUse(uses, {drive->second}, DriveUse::Kind::Holder, backing + " backs /dev/" + loop);
        }
    }
}

std::vector<std::string> PartitionsOf(const std::string& name) {
    std::vector<std::string> parts;
    for (const std::string& entry : FolderNames(kSysBlock + name)) {
        if (Exists(kSysBlock + name + "/" + entry + "/partition")) parts.push_back(entry);
    }
    return parts;
}

}  // namespace

std::vector<Drive> ListDrives() {
    std::vector<Drive> drives;
    std::map<std::string, std::vector<std::string>> partitions;
    std::map<dev_t, std::string> deviceToDrive;
    for (const std::string& name : FolderNames(kSysBlock)) {
        const std::string dir = kSysBlock + name;
        Drive drive;
        drive.name = name;
        drive.path = "/dev/" + name;
        if (!DeviceNumber(FirstLine(dir + "/dev"), drive.device)) continue;
        const bool loop = name.rfind("loop", 0) == 0;
        drive.backingFile = FirstLine(dir + "/loop/backing_file");
        // A loop device with nothing behind it is a free slot, not a drive.
        if (loop && drive.backingFile.empty()) continue;
        drive.size = std::strtoull(FirstLine(dir + "/size").c_str(), nullptr, 10) * 512;
        drive.model = Trimmed(FirstLine(dir + "/device/model"));
        drive.vendor = Trimmed(FirstLine(dir + "/device/vendor"));
        drive.serial = SerialOf(dir);
        drive.transport = TransportOf(name, ResolvedPath(dir));
        drive.rotational = FirstLine(dir + "/queue/rotational") == "1";
        drive.removable = FirstLine(dir + "/removable") == "1";
        drive.readOnly = FirstLine(dir + "/ro") == "1";
        drive.discard = std::strtoull(FirstLine(dir + "/queue/discard_max_bytes").c_str(), nullptr, 10) > 0;
        deviceToDrive[drive.device] = name;
        for (const std::string& part : PartitionsOf(name)) {
            dev_t partDevice = 0;
            if (DeviceNumber(FirstLine(dir + "/" + part + "/dev"), partDevice)) deviceToDrive[partDevice] = name;
            partitions[name].push_back(part);
        }
        drives.push_back(std::move(drive));
    }

    std::set<std::string> names;
    for (const Drive& drive : drives) names.insert(drive.name);
    std::map<std::string, std::vector<DriveUse>> uses;
    FindMounts(names, uses);
    FindSwaps(names, uses);
    for (const Drive& drive : drives) FindHolders(drive.name, partitions[drive.name], uses);
    FindLoopsOnDevices(deviceToDrive, uses);
    for (Drive& drive : drives) {
        drive.uses = std::move(uses[drive.name]);
        drive.holdsSystem = std::any_of(drive.uses.begin(), drive.uses.end(),
                                        [](const DriveUse& use) { return use.kind == DriveUse::Kind::System; });
    }
    return drives;
}

const char* DriveUseKindName(DriveUse::Kind kind) {
    switch (kind) {
        case DriveUse::Kind::Mounted: return "mounted";
        case DriveUse::Kind::Swap: return "swap";
        case DriveUse::Kind::Holder: return "holder";
        case DriveUse::Kind::System: return "system";
    }
    return "use";
}

FirmwareErase FirmwareEraseOf(const Drive& drive) {
    FirmwareErase erase;
    if (drive.transport == "loop" || drive.transport == "virtio" || drive.name.rfind("zram", 0) == 0 ||
        drive.name.rfind("ram", 0) == 0) {
        erase.known = true;
        erase.reason = "a virtual device has no firmware of its own to erase it";
        return erase;
    }
    if (drive.transport == "nvme") {
        erase.reason = "the kernel does not show which sanitize or format operations the NVMe drive supports; "
                       "only the drive's identify data says it";
    } else if (drive.transport == "sata" || drive.transport == "scsi" || drive.transport == "usb") {
        erase.reason = "the kernel does not show whether the drive supports an ATA security erase or a SCSI "
                       "sanitize; only the drive's identify data says it";
        if (drive.transport == "usb") erase.reason += " (and USB bridges often do not pass these commands on)";
    } else if (drive.transport == "mmc") {
        erase.reason = "the kernel does not show whether the card supports a secure erase";
    } else {
        erase.reason = "the kernel does not show a firmware erase for this kind of drive";
    }
    return erase;
}

std::optional<Drive> DriveOf(dev_t device) {
    std::string wanted;
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(device), minor(device));
    const std::string dir = ResolvedPath(link);
    if (dir.empty()) return std::nullopt;
    wanted = dir.substr(dir.find_last_of('/') + 1);
    if (Exists(dir + "/partition")) {
        const std::string disk = dir.substr(0, dir.find_last_of('/'));
        wanted = disk.substr(disk.find_last_of('/') + 1);
    }
    for (Drive& drive : ListDrives()) {
        if (drive.name == wanted) return std::move(drive);
    }
    return std::nullopt;
}

}  // namespace vantor::platform
