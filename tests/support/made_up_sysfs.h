#pragma once
// A made-up sysfs tree of block devices, with the mount table, the swap table, the loop driver and
// the exclusive holders that go with it: the stacks that cannot be built on a test machine (device
// mapper, md arrays) are described here as sysfs shows them, and the use of block devices read
// from it. Backing files and swap files are real files in the tree's folder, so that their
// identity is a real device and inode.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/block_use.h"
#include "support/fixtures.h"

namespace vantor::testing {

class MadeUpSysfs {
public:
    MadeUpSysfs() { MakeDirs(dir_ / "sys/block"); }

    // A whole device (a disk, dm-N, mdN, loopN) of `sectors` 512-byte sectors.
    MadeUpSysfs& Device(const std::string& name, unsigned major, unsigned minor, std::uint64_t sectors = 2048) {
        return Node(dir_ / ("sys/block/" + name), name, major, minor, sectors);
    }
    MadeUpSysfs& Partition(const std::string& disk, const std::string& name, unsigned major, unsigned minor) {
        Node(folders_.at(disk) + "/" + name, name, major, minor, 1024);
        WriteFileText(folders_.at(name) + "/partition", "1\n");
        return *this;
    }
    // `upper` is stacked on `lower`: holders of the one, slaves of the other.
    MadeUpSysfs& Stack(const std::string& upper, const std::string& lower) {
        MakeDirs(folders_.at(lower) + "/holders/" + upper);
        MakeDirs(folders_.at(upper) + "/slaves/" + lower);
        return *this;
    }
    MadeUpSysfs& DmName(const std::string& name, const std::string& dmName) {
        MakeDirs(folders_.at(name) + "/dm");
        WriteFileText(folders_.at(name) + "/dm/name", dmName + "\n");
        return *this;
    }
    // A loop device attached to `backing`: a file of the tree's folder, or "/dev/NAME" of a device.
    MadeUpSysfs& Loop(const std::string& name, unsigned minor, const std::string& backing) {
        Device(name, 7, minor);
        MakeDirs(folders_.at(name) + "/loop");
        WriteFileText(folders_.at(name) + "/loop/backing_file", backing + "\n");
        return *this;
    }
    // A loop device with nothing attached: a free slot.
    MadeUpSysfs& FreeLoop(const std::string& name, unsigned minor) { return Device(name, 7, minor, 0); }

    MadeUpSysfs& Mount(const std::string& name, const std::string& source, const std::string& mountPoint) {
        platform::MountFacts mount;
        mount.major = major(numbers_.at(name));
        mount.minor = minor(numbers_.at(name));
        mount.source = source;
        mount.mountPoint = mountPoint;
        mount.fsType = "ext4";
        mounts_.push_back(mount);
        return *this;
    }
    MadeUpSysfs& Swap(const std::string& path) {
        swaps_ += path + "\tfile\t1024\t0\t-2\n";
        return *this;
    }
    // Another program has the device open exclusively.
    MadeUpSysfs& Held(const std::string& name) {
        held_.insert(name);
        return *this;
    }

    // A real file in the tree's folder, for backing files and swap files.
    std::string File(const std::string& name) const {
        WriteFileText(dir_ / name, name);
        return dir_ / name;
    }
    dev_t Number(const std::string& name) const { return numbers_.at(name); }

    platform::BlockUseSources Sources() const {
        WriteFileText(dir_ / "swaps", "Filename\tType\tSize\tUsed\tPriority\n" + swaps_);
        platform::BlockUseSources sources;
        sources.sysfs = dir_ / "sys";
        sources.swaps = dir_ / "swaps";
        sources.mounts = [mounts = mounts_] { return mounts; };
        // "/dev/NAME" of a made-up device is that device; anything else is a real path.
        sources.identify = [numbers = numbers_](const std::string& path, platform::PathIdentity& identity) {
            if (path.rfind("/dev/", 0) == 0) {
                const auto found = numbers.find(path.substr(5));
                if (found == numbers.end()) return false;
                identity = {true, found->second, 0};
                return true;
            }
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) return false;
            identity = {false, st.st_dev, st.st_ino};
            return true;
        };
        sources.loopBacking = [identify = sources.identify](const platform::BlockNode&, platform::LoopBacking& backing) {
            platform::PathIdentity identity;
            if (!identify(backing.path, identity)) return false;
            backing.rdev = identity.blockDevice ? identity.device : 0;
            backing.device = identity.blockDevice ? 5 : identity.device;  // devtmpfs for a node
            backing.inode = identity.blockDevice ? identity.device : identity.inode;
            return true;
        };
        sources.heldExclusively = [held = held_](const platform::BlockNode& node) { return held.count(node.name) != 0; };
        return sources;
    }

private:
    MadeUpSysfs& Node(const std::string& folder, const std::string& name, unsigned major, unsigned minor,
                      std::uint64_t sectors) {
        MakeDirs(folder);
        WriteFileText(folder + "/dev", std::to_string(major) + ":" + std::to_string(minor) + "\n");
        WriteFileText(folder + "/size", std::to_string(sectors) + "\n");
        folders_[name] = folder;
        numbers_[name] = makedev(major, minor);
        return *this;
    }

    TempDir dir_;
    std::map<std::string, std::string> folders_;
    std::map<std::string, dev_t> numbers_;
    std::vector<platform::MountFacts> mounts_;
    std::string swaps_;
    std::set<std::string> held_;
};

}  // namespace vantor::testing
