#pragma once
// Which mounted file system holds a path, and what it is: enough for a record that must name the
// volume an erase touched (mount point, type, UUID, label, the device under it and its drive).

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/drives.h"

namespace vantor::platform {

struct Volume {
    dev_t Device = 0;        // st_dev of the entries on it
    std::uint64_t MountId = 0;  // the kernel's id of the mount; 0 where it gives none
    std::string MountPoint;  // as the kernel shows it in /proc/self/mountinfo, unescaped
    std::string Type;        // "ext4", "xfs", "tmpfs", ...
    std::string Source;      // "/dev/sdb1", "tmpfs", "server:/export"
    std::string Uuid;        // of the file system, "" when it has none or it cannot be read
    std::string Label;
    std::optional<platform::Drive> Drive;  // the whole drive under Source, when Source is a block device
};

// The volume of `path`, or of its nearest ancestor that still exists (a deleted item's folder).
// Empty when no ancestor can be looked at or the mount table does not show it.
std::optional<Volume> VolumeOf(const std::string& path);

// Only the key of that volume (mount id and st_dev), cheap enough to ask for every item: a caller
// that knows the key already needs no VolumeOf.
bool VolumeKeyOf(const std::string& path, std::uint64_t& mountId, std::uint64_t& device);

}  // namespace vantor::platform
