// Whole drives on Linux: /sys/block for what each one is; what keeps it busy is block_use.h's
// account of the drive and everything stacked on it, under it and beside it, so a disk under an
// encrypted or mirrored root still shows as holding the running system, and a loop device over
// the image of a mounted one shows that mount.

#include "platform/drives.h"

#include "platform/platform.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace vantor::platform {

namespace {

// Vendors pad model and vendor strings with blanks.
std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The serial number: virtio and NVMe name it in sysfs; SCSI and SATA disks give the unit serial
// number page (0x80) of their vital product data, whose text starts at byte 4.
std::string SerialOf(const std::string& dir) {
    for (const char* attribute : {"/serial", "/device/serial"}) {
        std::string serial = Trimmed(FirstLineOf(dir + attribute));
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

// Every drive, or the one named `only`.
std::vector<Drive> DrivesFrom(const BlockUseSnapshot& snapshot, const BlockUseSources& sources,
                              const std::string& only = "") {
    std::vector<Drive> drives;
    for (const BlockNode& node : snapshot.Nodes()) {
        // Partitions are no drives of their own; a loop device with nothing behind it is a free
        // slot, not a drive.
        if (!node.disk.empty() || (node.loop && !node.attached)) continue;
        if (!only.empty() && node.name != only) continue;
        const std::string dir = sources.sysfs + "/block/" + node.name;
        Drive drive;
        drive.name = node.name;
        drive.path = node.Path();
        drive.device = node.device;
        drive.size = node.size;
        drive.model = Trimmed(FirstLineOf(dir + "/device/model"));
        drive.vendor = Trimmed(FirstLineOf(dir + "/device/vendor"));
        drive.serial = SerialOf(dir);
        drive.transport = TransportOf(node.name, ResolvedPath(dir));
        drive.rotational = FirstLineOf(dir + "/queue/rotational") == "1";
        drive.removable = FirstLineOf(dir + "/removable") == "1";
        drive.readOnly = FirstLineOf(dir + "/ro") == "1";
        drive.discard = std::strtoull(FirstLineOf(dir + "/queue/discard_max_bytes").c_str(), nullptr, 10) > 0;
        drive.backingFile = node.backing.path;
        drive.uses = snapshot.UsesOf(node.device);
        drive.holdsSystem = std::any_of(drive.uses.begin(), drive.uses.end(),
                                        [](const DriveUse& use) { return use.kind == DriveUse::Kind::System; });
        drives.push_back(std::move(drive));
    }
    return drives;
}

}  // namespace

std::vector<Drive> ListDrives(const BlockUseSources& sources) {
    return DrivesFrom(*BlockUseSnapshot::Read(sources), sources);
}

const char* DriveUseKindName(DriveUse::Kind kind) {
    switch (kind) {
        case DriveUse::Kind::Mounted: return "mounted";
        case DriveUse::Kind::Swap: return "swap";
        case DriveUse::Kind::Holder: return "holder";
        case DriveUse::Kind::System: return "system";
        case DriveUse::Kind::Held: return "held";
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

std::optional<Drive> DriveOf(dev_t device, const BlockUseSources& sources) {
    const std::shared_ptr<const BlockUseSnapshot> snapshot = BlockUseSnapshot::Read(sources);
    const BlockNode* node = snapshot->Numbered(device);
    if (!node) return std::nullopt;
    std::vector<Drive> drives = DrivesFrom(*snapshot, sources, node->disk.empty() ? node->name : node->disk);
    if (drives.empty()) return std::nullopt;
    return std::move(drives.front());
}

std::optional<Drive> WholeDriveAt(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
    std::optional<Drive> drive = DriveOf(st.st_rdev);
    if (!drive || drive->device != st.st_rdev) return std::nullopt;
    return drive;
}

}  // namespace vantor::platform
