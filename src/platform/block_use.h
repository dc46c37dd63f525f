#pragma once
// What uses a block device, read from sysfs, the mount table, the swap table and the loop driver:
// the facts under every refusal of "in use", for a whole drive, a partition, a loop device or the
// regular file behind one.
//
// Data is shared along three kinds of links, and a use anywhere along them is a use of the device:
//  - above it: partitions of a disk, holders in sysfs (device mapper, md, bcache), loop devices
//    set up on its node; a file system or swap there reads what is written here;
//  - below it: a partition's disk, a holder's slaves, a loop device's backing device; writing
//    here writes into them, under whatever is mounted from them;
//  - beside it: loop devices over the same file (or the same node) are one storage under two
//    names. They are matched by the device and inode the loop driver reports, never by the path
//    it prints, which goes stale when the file is renamed and may name another file by then.
// Siblings are not related: a partition is not in use because another partition of its disk is
// mounted, nor a logical volume because its neighbour is.
//
// Where the facts come from is a parameter, so that the reading can be tested on a made-up tree.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vantor::platform {

// Something that uses a block device; a device with any use is refused for an overwrite.
struct DriveUse {
    enum class Kind : std::uint8_t {
        Mounted,  // a file system on it (or on a device related to it) is mounted
        Swap,     // active swap on it
        Holder,   // device mapper, md, a loop device backed by it, ...
        System,   // it holds "/", "/boot", "/usr" or the active swap of the running system; `what`
                  // repeats the words of that mount's or swap's own use
        Held,     // another program has it open exclusively
    };
    Kind kind = Kind::Mounted;
    std::string what;    // for people: "/dev/sdb1 mounted on /media/stick", "swap on /dev/sdb2", ...
    std::string device;  // the device the use was found on: "/dev/loop4", "/dev/dm-0"
    std::string use;     // the use alone, as said of that device: "mounted on /srv/data", "active swap"
};

// The storage behind a loop device: a regular file (device and inode), or a block device (its
// number in `rdev`, non-zero only then).
struct LoopBacking {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t rdev = 0;
    std::string path;  // as the kernel prints it: for people only
};

// One block device as sysfs shows it.
struct BlockNode {
    std::string name;  // the kernel's name: "sdb1", "dm-0", "md127", "loop3"
    dev_t device = 0;
    std::uint64_t size = 0;    // bytes
    std::string disk;          // a partition's disk; empty for anything else
    std::vector<std::string> partitions;
    std::vector<std::string> holders;  // what is stacked on it
    std::vector<std::string> slaves;   // what it is stacked on
    std::string dmName;        // a device-mapper device's name ("vg-home", "luks-...")
    bool loop = false;
    bool attached = false;     // a loop device with storage behind it
    LoopBacking backing;

    std::string Path() const { return "/dev/" + name; }
};

// An active swap area: a block device (its number) or a swap file (device and inode).
struct SwapArea {
    std::string name;  // as /proc/swaps names it
    bool blockDevice = false;
    std::uint64_t device = 0;  // the swap device's own number, or the swap file's st_dev
    std::uint64_t inode = 0;
};

// What a path stands for when named in a mount or swap line.
struct PathIdentity {
    bool blockDevice = false;
    std::uint64_t device = 0;  // a block device's own number, else st_dev
    std::uint64_t inode = 0;
};

// Where the facts are read from. Every function left empty asks the running system.
struct BlockUseSources {
    std::string sysfs = "/sys";         // block devices under <sysfs>/block
    std::string swaps = "/proc/swaps";
    std::function<std::vector<MountFacts>()> mounts;  // ListMounts
    // stat of a path named by a mount or swap line.
    std::function<bool(const std::string& path, PathIdentity& identity)> identify;
    // The loop driver's own account (LOOP_GET_STATUS64 on the node): false when nothing is attached.
    std::function<bool(const BlockNode& loop, LoopBacking& backing)> loopBacking;
    // Whether another holder has the device open exclusively (an O_EXCL open is refused). Asked
    // only of devices where nothing else shows a use, and never with probeExclusive false: a
    // caller that holds the device itself would find its own claim.
    std::function<bool(const BlockNode& node)> heldExclusively;
    bool probeExclusive = true;
};

// Everything of the above read at one moment. Reading asks the loop driver about every attached
// loop device; questions afterwards cost a look-up, except the exclusive probe where it is asked.
class BlockUseSnapshot {
public:
    static std::shared_ptr<const BlockUseSnapshot> Read(const BlockUseSources& sources = {});

    const BlockNode* Named(const std::string& name) const;
    const BlockNode* Numbered(dev_t device) const;
    const std::vector<BlockNode>& Nodes() const { return nodes_; }
    const std::vector<SwapArea>& Swaps() const { return swaps_; }

    // The uses of a block device: of itself, of what is above and below it, and of its aliases
    // (with `withAliases`). Empty for a device sysfs does not know.
    std::vector<DriveUse> UsesOf(dev_t device, bool withAliases = true) const;
    // The attached loop devices whose backing file is this one.
    std::vector<const BlockNode*> LoopsOver(std::uint64_t device, std::uint64_t inode) const;
    // The active swap file with this device and inode, or null.
    const SwapArea* SwapFile(std::uint64_t device, std::uint64_t inode) const;

private:
    struct Mount {
        dev_t device = 0;
        MountFacts facts;
    };
    class Walk;

    std::vector<BlockNode> nodes_;
    std::map<std::string, std::size_t> byName_;
    std::map<dev_t, std::size_t> byNumber_;
    std::vector<Mount> mounts_;
    std::vector<SwapArea> swaps_;
    std::function<bool(const BlockNode&)> heldExclusively_;
};

// The first line of a small kernel file (a sysfs attribute), without its newline; empty when it
// cannot be read.
std::string FirstLineOf(const std::string& path);

// The number of the block device `name` in `folder` (fstatat, no link followed): ENOTBLK for
// anything else.
Status BlockDeviceNumberAt(const Folder& folder, const std::string& name, std::uint64_t& rdev);

}  // namespace vantor::platform
