#pragma once
// Whether the storage under an item is in use under any of its names: the one judgement behind
// every refusal of a block device or a regular file that something else still reads or writes.
// Whatever is in use is refused before anything is written, by the erase, the keep mode, the
// segment overwrite, the dry run, the window's list and the Drives page alike.
//
// A block device is in use when it, a loop device over the same file, anything stacked on it or
// anything it is stacked on is mounted, active swap, held open exclusively or part of the running
// system (platform/block_use.h has the facts). A regular file is in use when it backs a loop
// device (matched by device and inode, as the loop driver reports them) or is an active swap
// file; a loop device that is attached but unused keeps its file all the same, since writing the
// file under it changes a device that anyone may mount the next moment.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/block_use.h"
#include "platform/platform.h"

namespace vantor {

// The refusal for a device with these uses: "in use: ..." or, when one of them is the running
// system's, "holds the running system: ...", each use said once; empty when there is none.
std::string UsesRefusal(const std::vector<platform::DriveUse>& uses);

// The loop devices and swap areas are read at the first question and kept until Refresh, so
// that asking about every regular file of a walk costs a look-up. Thread-safe.
class StorageUse {
public:
    StorageUse() = default;  // the running system
    explicit StorageUse(platform::BlockUseSources sources) : sources_(std::move(sources)) {}
    StorageUse(const StorageUse&) = delete;
    StorageUse& operator=(const StorageUse&) = delete;

    // The next question reads the system anew.
    void Refresh();

    // Why the block device with this number must not be written, or empty when it is free (or
    // unknown to sysfs: opening it will then tell).
    std::string BlockDeviceInUse(std::uint64_t rdev);
    // Why the regular file with this device and inode (st_dev, st_ino) must not be written, or
    // empty when nothing uses it.
    std::string RegularFileInUse(std::uint64_t device, std::uint64_t inode);
    // The same for the entry `name` of `folder` as `info` describes it: a regular file by its
    // identity, a block device by its number. Empty for every other kind.
    std::string EntryInUse(const platform::Folder& folder, const std::string& name, const platform::EntryInfo& info);

private:
    std::shared_ptr<const platform::BlockUseSnapshot> Snapshot();

    platform::BlockUseSources sources_;
    std::mutex mutex_;
    std::shared_ptr<const platform::BlockUseSnapshot> snapshot_;
};

// One question about the system as it is now.
std::string BlockDeviceInUse(std::uint64_t rdev);
std::string RegularFileInUse(std::uint64_t device, std::uint64_t inode);

}  // namespace vantor
