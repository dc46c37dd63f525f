// What uses a block device, on Linux: sysfs for the devices and how they are stacked, the loop
// driver for what lies behind each loop device, /proc/self/mountinfo and /proc/swaps for the
// uses, and an exclusive open where nothing else shows one.

#include "platform/block_use.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace vantor::platform {

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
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

// The loop driver reports device numbers in the kernel's own 32-bit encoding (huge_encode_dev):
// 12 bits of major, 20 of minor, the minor's low byte at the bottom.
std::uint64_t KernelDeviceNumber(std::uint64_t encoded) {
    const auto major = static_cast<unsigned int>((encoded & 0xfff00) >> 8);
    const auto minor = static_cast<unsigned int>((encoded & 0xff) | ((encoded >> 12) & 0xfff00));
    return makedev(major, minor);
}

bool StatIdentity(const std::string& path, PathIdentity& identity) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    identity.blockDevice = S_ISBLK(st.st_mode);
    identity.device = identity.blockDevice ? st.st_rdev : st.st_dev;
    identity.inode = st.st_ino;
    return true;
}

// The node under /dev, when it is the device sysfs describes: a stale or foreign node is no way
// to ask about the device.
bool NodeIsDevice(const BlockNode& node) {
    struct stat st {};
    return stat(node.Path().c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == node.device;
}

bool AskLoopDriver(const BlockNode& loop, LoopBacking& backing) {
    if (!NodeIsDevice(loop)) return false;
    const int fd = open(loop.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    loop_info64 info{};
    struct stat st {};
    const bool same = fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == loop.device;
    const bool attached = same && ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
    close(fd);
    if (!attached) return false;
    backing.device = KernelDeviceNumber(info.lo_device);
    backing.inode = info.lo_inode;
    backing.rdev = KernelDeviceNumber(info.lo_rdevice);
    return true;
}

// The loop driver's account, or where the node cannot be asked (no /dev of the usual kind, or a
// user without access to the node), the path sysfs prints, as long as it still names something:
// the kernel keeps that path up to date through renames and marks it once the file is deleted.
bool LoopBackingOf(const BlockNode& loop, LoopBacking& backing) {
    if (AskLoopDriver(loop, backing)) return true;
    struct stat st {};
    if (backing.path.empty() || stat(backing.path.c_str(), &st) != 0) return false;
    backing.device = st.st_dev;
    backing.inode = st.st_ino;
    backing.rdev = S_ISBLK(st.st_mode) ? st.st_rdev : 0;
    return true;
}

bool OpenedExclusivelyElsewhere(const BlockNode& node) {
    if (!NodeIsDevice(node)) return false;
    const int fd = open(node.Path().c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EBUSY;
    close(fd);
    return false;
}

bool IsSystemMountPoint(const std::string& mountPoint) {
    return mountPoint == "/" || mountPoint == "/boot" || mountPoint == "/boot/efi" || mountPoint == "/usr";
}

std::vector<SwapArea> ReadSwaps(const std::string& path,
                                const std::function<bool(const std::string&, PathIdentity&)>& identify) {
    std::vector<SwapArea> swaps;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        if (!(fields >> name)) continue;
        SwapArea swap;
        swap.name = UnescapeMountField(name);
        PathIdentity identity;
        if (!identify(swap.name, identity)) continue;
        swap.blockDevice = identity.blockDevice;
        swap.device = identity.device;
        swap.inode = identity.inode;
        swaps.push_back(std::move(swap));
    }
    return swaps;
}

bool SameBacking(const BlockNode& a, const BlockNode& b) {
    if (!a.attached || !b.attached) return false;
    if (a.backing.rdev != 0 || b.backing.rdev != 0) return a.backing.rdev == b.backing.rdev;
    return a.backing.device == b.backing.device && a.backing.inode == b.backing.inode;
}

}  // namespace

// ---- reading ----------------------------------------------------------------------------------

std::shared_ptr<const BlockUseSnapshot> BlockUseSnapshot::Read(const BlockUseSources& sources) {
    auto snapshot = std::make_shared<BlockUseSnapshot>();
    const auto identify = sources.identify ? sources.identify : StatIdentity;
    const auto loopBacking = sources.loopBacking ? sources.loopBacking : LoopBackingOf;
    const std::string block = sources.sysfs + "/block/";

    const auto readNode = [&](const std::string& dir, const std::string& name, const std::string& disk) {
        BlockNode node;
        node.name = name;
        node.disk = disk;
        if (!DeviceNumber(FirstLineOf(dir + "/dev"), node.device)) return false;
        node.size = std::strtoull(FirstLineOf(dir + "/size").c_str(), nullptr, 10) * 512;
        node.holders = FolderNames(dir + "/holders");
        node.slaves = FolderNames(dir + "/slaves");
        node.dmName = FirstLineOf(dir + "/dm/name");
        node.loop = disk.empty() && (name.rfind("loop", 0) == 0 || Exists(dir + "/loop"));
        if (node.loop) {
            // sysfs shows loop/ only while something is attached: a free slot needs no question.
            node.backing.path = FirstLineOf(dir + "/loop/backing_file");
            node.attached = !node.backing.path.empty() && loopBacking(node, node.backing);
        }
        snapshot->byName_[node.name] = snapshot->nodes_.size();
        snapshot->byNumber_[node.device] = snapshot->nodes_.size();
        snapshot->nodes_.push_back(std::move(node));
        return true;
    };
    for (const std::string& name : FolderNames(block)) {
        const std::string dir = block + name;
        if (!readNode(dir, name, "")) continue;
        const std::size_t disk = snapshot->nodes_.size() - 1;
        // The kernel names a partition after its disk ("sda1", "nvme0n1p1"): the other entries
        // (attributes, queue, holders, ...) need no look.
        for (const std::string& entry : FolderNames(dir)) {
            if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                Exists(dir + "/" + entry + "/partition") && readNode(dir + "/" + entry, entry, name))
                snapshot->nodes_[disk].partitions.push_back(entry);
        }
    }

    for (MountFacts& mount : sources.mounts ? sources.mounts() : ListMounts()) {
        dev_t device = makedev(mount.major, mount.minor);
        // Btrfs names an anonymous device; its source says which block device it is on.
        if (mount.major == 0) {
            PathIdentity identity;
            if (mount.source.empty() || mount.source[0] != '/' || !identify(mount.source, identity) ||
                !identity.blockDevice)
                continue;
            device = identity.device;
        }
        if (snapshot->byNumber_.count(device) != 0) snapshot->mounts_.push_back(Mount{device, std::move(mount)});
    }
    snapshot->swaps_ = ReadSwaps(sources.swaps, identify);
    if (sources.probeExclusive)
        snapshot->heldExclusively_ = sources.heldExclusively ? sources.heldExclusively : OpenedExclusivelyElsewhere;
    return snapshot;
}

const BlockNode* BlockUseSnapshot::Named(const std::string& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &nodes_[found->second];
}

const BlockNode* BlockUseSnapshot::Numbered(dev_t device) const {
    const auto found = byNumber_.find(device);
    return found == byNumber_.end() ? nullptr : &nodes_[found->second];
}

std::vector<const BlockNode*> BlockUseSnapshot::LoopsOver(std::uint64_t device, std::uint64_t inode) const {
    std::vector<const BlockNode*> loops;
    for (const BlockNode& node : nodes_) {
        if (node.attached && node.backing.rdev == 0 && node.backing.device == device && node.backing.inode == inode)
            loops.push_back(&node);
    }
    return loops;
}

const SwapArea* BlockUseSnapshot::SwapFile(std::uint64_t device, std::uint64_t inode) const {
    for (const SwapArea& swap : swaps_) {
        if (!swap.blockDevice && swap.device == device && swap.inode == inode) return &swap;
    }
    return nullptr;
}

// ---- the uses of one device -------------------------------------------------------------------

// From the device asked about, upwards (what is stacked on it) and downwards (what it is stacked
// on) in two separate walks, never up after down: a turn would reach siblings, which share no
// data. An alias stands in for the device it aliases in either walk. A use found away from the
// device itself says how it is related, unless its own words already do (a partition, a holder).
class BlockUseSnapshot::Walk {
public:
    Walk(const BlockUseSnapshot& snapshot, const BlockNode& start) : snapshot_(snapshot), start_(start) {}

    std::vector<DriveUse> Run(bool withAliases) {
        withAliases_ = withAliases;
        std::deque<Step> up{{&start_, ""}};
        std::deque<Step> down{{&start_, ""}};
        if (withAliases) {
            for (const Step& alias : AliasesOf(start_, "")) {
                up.push_back(alias);
                down.push_back(alias);
            }
        }
        std::vector<Step> upwards;
        for (std::set<const BlockNode*> seen; !up.empty(); up.pop_front()) {
            const Step step = up.front();
            if (!seen.insert(step.node).second) continue;
            upwards.push_back(step);
            Above(step, up);
        }
        for (std::set<const BlockNode*> seen; !down.empty(); down.pop_front()) {
            const Step step = down.front();
            if (!seen.insert(step.node).second) continue;
            Below(step, down);
        }
        if (uses_.empty()) ProbeExclusive(upwards);
        return std::move(uses_);
    }

private:
    struct Step {
        const BlockNode* node;
        std::string note;  // how the device relates to the one asked about, when its words do not say
    };

    static std::string Noted(const std::string& words, const std::string& note) {
        return note.empty() ? words : words + " (" + note + ")";
    }

    void Add(DriveUse::Kind kind, const std::string& what, const BlockNode& on, const std::string& use) {
        const bool known = std::any_of(uses_.begin(), uses_.end(), [&](const DriveUse& existing) {
            return existing.kind == kind && existing.what == what;
        });
        if (!known) uses_.push_back(DriveUse{kind, what, on.Path(), use});
    }

    // Mounts and swap on the device itself.
    void UsesAt(const Step& step) {
        const BlockNode& node = *step.node;
        for (const Mount& mount : snapshot_.mounts_) {
            if (mount.device != node.device) continue;
            const std::string what = Noted(mount.facts.source + " mounted on " + mount.facts.mountPoint, step.note);
            const std::string use = "mounted on " + mount.facts.mountPoint;
            Add(DriveUse::Kind::Mounted, what, node, use);
            // The same words as the mount: the kind says that it is the running system's.
            if (IsSystemMountPoint(mount.facts.mountPoint)) Add(DriveUse::Kind::System, what, node, use);
        }
        for (const SwapArea& swap : snapshot_.swaps_) {
            const bool here = swap.blockDevice ? swap.device == node.device
                                               : node.attached && node.backing.rdev == 0 &&
                                                     node.backing.device == swap.device && node.backing.inode == swap.inode;
            if (!here) continue;
            std::string what = "active swap on " + swap.name;
            if (!swap.blockDevice) what += " (" + node.Path() + " is over that file)";
            what = Noted(what, step.note);
            Add(DriveUse::Kind::Swap, what, node, "active swap");
            Add(DriveUse::Kind::System, what, node, "active swap");
        }
    }

    std::vector<Step> AliasesOf(const BlockNode& node, const std::string& note) const {
        std::vector<Step> aliases;
        if (!node.attached) return aliases;
        for (const BlockNode& other : snapshot_.nodes_) {
            if (&other == &node || !SameBacking(other, node)) continue;
            const std::string same = other.Path() + (node.backing.rdev != 0 ? " is over the same device as "
                                                                               : " is over the same file as ") +
                                     node.Path();
            aliases.push_back({&other, note.empty() ? same : note + ", " + same});
        }
        return aliases;
    }

    void Above(const Step& step, std::deque<Step>& queue) {
        const BlockNode& node = *step.node;
        UsesAt(step);
        for (const std::string& name : node.holders) {
            const BlockNode* holder = snapshot_.Named(name);
            const std::string shown = holder && !holder->dmName.empty() ? name + " (" + holder->dmName + ")" : name;
            Add(DriveUse::Kind::Holder, Noted(node.name + " held by " + shown, step.note), node, "held by " + shown);
            if (holder) queue.push_back({holder, step.note});
        }
        for (const std::string& name : node.partitions) {
            if (const BlockNode* partition = snapshot_.Named(name)) queue.push_back({partition, step.note});
        }
        // A loop device set up on this node reaches it without showing in its holders.
        for (const BlockNode& loop : snapshot_.nodes_) {
            if (!loop.attached || loop.backing.rdev != node.device || &loop == &node) continue;
            Add(DriveUse::Kind::Holder, Noted(node.Path() + " backs " + loop.Path(), step.note), node,
                "the backing device of " + loop.Path());
            queue.push_back({&loop, step.note});
        }
        if (withAliases_ || &node != &start_) {
            for (const Step& alias : AliasesOf(node, step.note)) queue.push_back(alias);
        }
    }

    void Below(const Step& step, std::deque<Step>& queue) {
        const BlockNode& node = *step.node;
        // The device and its aliases had their own uses counted on the way up.
        if (&node != &start_ && !SameBacking(node, start_)) UsesAt(step);
        std::vector<const BlockNode*> below;
        for (const std::string& name : node.slaves) below.push_back(snapshot_.Named(name));
        if (!node.disk.empty()) below.push_back(snapshot_.Named(node.disk));
        if (node.attached && node.backing.rdev != 0) below.push_back(snapshot_.Numbered(node.backing.rdev));
        for (const BlockNode* next : below) {
            if (!next) continue;
            const std::string note = step.note.empty() ? start_.Path() + " lies on " + next->Path() : step.note;
            queue.push_back({next, note});
            for (const Step& alias : AliasesOf(*next, note)) queue.push_back(alias);
        }
    }

    // Only where nothing else shows a use: a device that a mount, swap or holder claims refuses an
    // exclusive open for that reason, and a disk refuses one while any of its partitions is
    // claimed. So the topmost claimed devices are the ones named.
    void ProbeExclusive(const std::vector<Step>& upwards) {
        if (!snapshot_.heldExclusively_) return;
        std::set<std::string> held;
        for (auto it = upwards.rbegin(); it != upwards.rend(); ++it) {
            const BlockNode& node = *it->node;
            if (node.size == 0) continue;  // no medium, nothing attached: nothing to write either
            const auto heldAbove = [&](const std::vector<std::string>& names) {
                return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return held.count(name) != 0; });
            };
            if (heldAbove(node.holders) || heldAbove(node.partitions)) continue;
            if (!snapshot_.heldExclusively_(node)) continue;
            held.insert(node.name);
            Add(DriveUse::Kind::Held, Noted(node.Path() + " held open exclusively by another program", it->note), node,
                "held open exclusively by another program");
        }
    }

    const BlockUseSnapshot& snapshot_;
    const BlockNode& start_;
    bool withAliases_ = true;
    std::vector<DriveUse> uses_;
};

std::vector<DriveUse> BlockUseSnapshot::UsesOf(dev_t device, bool withAliases) const {
    const BlockNode* node = Numbered(device);
    if (!node) return {};
    return Walk(*this, *node).Run(withAliases);
}

std::string FirstLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    return line;
}

Status BlockDeviceNumberAt(const Folder& folder, const std::string& name, std::uint64_t& rdev) {
    struct stat st {};
    if (fstatat(folder.Descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Status::Error(errno);
    if (!S_ISBLK(st.st_mode)) return Status::Error(ENOTBLK);
    rdev = st.st_rdev;
    return Status::Ok();
}

}  // namespace vantor::platform
