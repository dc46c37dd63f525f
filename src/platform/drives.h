#pragma once
// Whole block devices as the kernel shows them in sysfs, with what keeps each one busy. Read fresh
// on every call: a drive that was plugged, mounted or taken by swap a moment ago must show it.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/block_use.h"

namespace vantor::platform {

struct Drive {
    std::string name;  // the kernel's name: "sdb", "nvme0n1", "loop3"
    std::string path;  // "/dev/sdb"
    dev_t device = 0;
    std::uint64_t size = 0;  // bytes
    std::string model;
    std::string serial;
    std::string vendor;
    std::string transport;  // "sata", "nvme", "usb", "virtio", "loop", "scsi", "mmc", or "" when unknown
    bool rotational = false;
    bool removable = false;
    bool readOnly = false;
    bool discard = false;     // the device takes discards
    std::string backingFile;  // the file behind a loop device
    std::vector<DriveUse> uses;
    bool holdsSystem = false;  // one of `uses` is of kind System
};

// The person-readable name of a use's kind: "mounted", "swap", "holder", "system", "held".
const char* DriveUseKindName(DriveUse::Kind kind);

// Which erase in the drive's own firmware the kernel shows it supports (NVMe sanitize or format,
// ATA security erase, eMMC secure erase). Where the kernel does not show it without a command sent
// to the drive, `known` is false and `reason` says so; nothing is ever sent to the drive here.
struct FirmwareErase {
    bool known = false;
    std::vector<std::string> supported;  // "NVMe sanitize (crypto erase)", ...; empty: none
    std::string reason;
};
FirmwareErase FirmwareEraseOf(const Drive& drive);

// Every whole drive (partitions are not listed; their uses count for their drive). A drive's uses
// are those of block_use.h: its own, and those of what is stacked on it, under it and beside it.
std::vector<Drive> ListDrives(const BlockUseSources& sources = {});

// The whole drive that holds a block device: the device itself, or a partition's drive. Empty when
// sysfs does not know the device (a file system without a block device, say).
std::optional<Drive> DriveOf(dev_t device, const BlockUseSources& sources = {});

// The whole drive whose node `path` is (a link such as /dev/disk/by-id/... is followed: the user
// named it), or nothing for a partition, another kind of block device or no block device at all.
std::optional<Drive> WholeDriveAt(const std::string& path);

}  // namespace vantor::platform
