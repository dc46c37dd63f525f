// What uses a block device, read from a made-up sysfs tree: logical volumes on a partition, an md
// array with a partition of its own, an open encrypted mapping, a loop device over another,
// two loop devices over one file, a mapping over one of them, swap on a device and in a file
// behind a loop device, and devices another program holds exclusively. Device mapper and md
// arrays cannot be made on a test machine; sysfs describes them the same way as these files do.

#include <algorithm>
#include <set>

#include "platform/block_use.h"
#include "platform/drives.h"
#include "support/made_up_sysfs.h"

namespace vantor::platform {
namespace {

using testing::MadeUpSysfs;

class MadeUpMachine : public ::testing::Test {
protected:
    MadeUpMachine() {
        image_ = sysfs_.File("image.img");
        other_ = sysfs_.File("other.img");
        swapFile_ = sysfs_.File("swap.img");
        // Root on a logical volume; a second volume beside it on the same partition.
        sysfs_.Device("sda", 8, 0).Partition("sda", "sda1", 8, 1).Partition("sda", "sda2", 8, 2);
        sysfs_.Device("dm-0", 253, 0).DmName("dm-0", "vg-root").Stack("dm-0", "sda2");
        sysfs_.Device("dm-1", 253, 1).DmName("dm-1", "vg-spare").Stack("dm-1", "sda2");
        sysfs_.Mount("sda1", "/dev/sda1", "/boot").Mount("dm-0", "/dev/mapper/vg-root", "/");
        // A mirror of two disks, partitioned, its partition mounted.
        sysfs_.Device("sdb", 8, 16).Device("sdc", 8, 32).Device("md0", 9, 0).Stack("md0", "sdb").Stack("md0", "sdc");
        sysfs_.Partition("md0", "md0p1", 259, 0).Mount("md0p1", "/dev/md0p1", "/srv");
        // An open encrypted mapping, not mounted.
        sysfs_.Device("sdd", 8, 48).Device("dm-2", 253, 2).DmName("dm-2", "secret").Stack("dm-2", "sdd");
        // A loop device over another, mounted; a second loop device over the lower one's file.
        sysfs_.Loop("loop0", 0, image_).Loop("loop1", 1, "/dev/loop0").Loop("loop2", 2, image_);
        sysfs_.Mount("loop1", "/dev/loop1", "/mnt/inner");
        // A mapping over one loop device, and the other loop device over the same file mounted.
        sysfs_.Loop("loop3", 3, other_).Device("dm-3", 253, 3).DmName("dm-3", "over-loop").Stack("dm-3", "loop3");
        sysfs_.Loop("loop4", 4, other_).Mount("loop4", "/dev/loop4", "/mnt/other");
        sysfs_.FreeLoop("loop5", 5);
        // Swap in a file behind a loop device, and on a device of its own.
        sysfs_.Loop("loop6", 6, swapFile_).Swap(swapFile_).Device("sde", 8, 64).Swap("/dev/sde");
        // Held exclusively by another program: a disk, and a partition (which makes its disk
        // refuse an exclusive open as well).
        sysfs_.Device("sdf", 8, 80).Held("sdf");
        sysfs_.Device("sdg", 8, 96).Partition("sdg", "sdg1", 8, 97).Held("sdg").Held("sdg1");
        // And a loop device held through the other one over the same file.
        const std::string held = sysfs_.File("held.img");
        sysfs_.Loop("loop8", 8, held).Loop("loop9", 9, held).Held("loop9");
        snapshot_ = BlockUseSnapshot::Read(sysfs_.Sources());
    }

    std::set<std::string> Uses(const std::string& name) const {
        std::set<std::string> whats;
        for (const DriveUse& use : snapshot_->UsesOf(sysfs_.Number(name))) whats.insert(use.what);
        return whats;
    }

    MadeUpSysfs sysfs_;
    std::string image_;
    std::string other_;
    std::string swapFile_;
    std::shared_ptr<const BlockUseSnapshot> snapshot_;
};

TEST_F(MadeUpMachine, EachDeviceHasTheUsesOfWhatSharesItsData) {
    const std::string held = " held open exclusively by another program";
    const struct {
        const char* device;
        std::set<std::string> uses;
    } cases[] = {
        {"sda", {"/dev/sda1 mounted on /boot", "sda2 held by dm-0 (vg-root)", "sda2 held by dm-1 (vg-spare)",
                 "/dev/mapper/vg-root mounted on /"}},
        // Partitions and logical volumes beside a used one share no data with it.
        {"sda1", {"/dev/sda1 mounted on /boot"}},
        {"sda2", {"sda2 held by dm-0 (vg-root)", "sda2 held by dm-1 (vg-spare)", "/dev/mapper/vg-root mounted on /"}},
        {"dm-1", {}},
        {"dm-0", {"/dev/mapper/vg-root mounted on /"}},
        {"sdb", {"sdb held by md0", "/dev/md0p1 mounted on /srv"}},
        {"sdc", {"sdc held by md0", "/dev/md0p1 mounted on /srv"}},
        {"md0", {"/dev/md0p1 mounted on /srv"}},
        {"sdd", {"sdd held by dm-2 (secret)"}},
        {"dm-2", {}},
        {"loop0", {"/dev/loop0 backs /dev/loop1", "/dev/loop1 mounted on /mnt/inner"}},
        // The second loop device over the same file is the same storage.
        {"loop2",
         {"/dev/loop0 backs /dev/loop1 (/dev/loop0 is over the same file as /dev/loop2)",
          "/dev/loop1 mounted on /mnt/inner (/dev/loop0 is over the same file as /dev/loop2)"}},
        // Written through, the lower loop device and its alias lie under it: nothing mounted there.
        {"loop1", {"/dev/loop1 mounted on /mnt/inner"}},
        // Below the mapping lies a loop device whose file is mounted through another one.
        {"dm-3",
         {"/dev/loop4 mounted on /mnt/other (/dev/dm-3 lies on /dev/loop3, /dev/loop4 is over the same file as "
          "/dev/loop3)"}},
        {"loop3",
         {"loop3 held by dm-3 (over-loop)", "/dev/loop4 mounted on /mnt/other (/dev/loop4 is over the same file as /dev/loop3)"}},
        {"loop6", {"active swap on " + swapFile_ + " (/dev/loop6 is over that file)"}},
        {"sde", {"active swap on /dev/sde"}},
        {"sdf", {"/dev/sdf" + held}},
        // The partition is what is held; its disk refuses the exclusive open only because of it.
        {"sdg", {"/dev/sdg1" + held}},
        {"loop8", {"/dev/loop9" + held + " (/dev/loop9 is over the same file as /dev/loop8)"}},
        {"loop5", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(Uses(c.device), c.uses);
    }
}

TEST_F(MadeUpMachine, AUseOfTheRunningSystemIsMarkedAsSuchAndProbingCanBeLeftOut) {
    std::vector<std::string> system;
    for (const Drive& drive : ListDrives(sysfs_.Sources())) {
        if (drive.holdsSystem) system.push_back(drive.name);
    }
    EXPECT_EQ(system, (std::vector<std::string>{"dm-0", "loop6", "sda", "sde"}));

    // A caller that holds a device itself must not be told that something holds it.
    BlockUseSources sources = sysfs_.Sources();
    sources.probeExclusive = false;
    EXPECT_TRUE(BlockUseSnapshot::Read(sources)->UsesOf(sysfs_.Number("sdf")).empty());
}

// Partitions are no drives, and neither is a loop device with nothing attached; a partition's
// number leads to its disk.
TEST_F(MadeUpMachine, DrivesAreTheWholeDevicesInUseOrNot) {
    std::set<std::string> names;
    for (const Drive& drive : ListDrives(sysfs_.Sources())) names.insert(drive.name);
    EXPECT_EQ(names, (std::set<std::string>{"dm-0", "dm-1", "dm-2", "dm-3", "loop0", "loop1", "loop2", "loop3", "loop4",
                                            "loop6", "loop8", "loop9", "md0", "sda", "sdb", "sdc", "sdd", "sde", "sdf", "sdg"}));
    const std::optional<Drive> disk = DriveOf(sysfs_.Number("md0p1"), sysfs_.Sources());
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->name, "md0");
    EXPECT_EQ(disk->uses.size(), 1u);
}

// A file backs the loop devices whose driver reports its device and inode, not a loop device over
// a loop device over it.
TEST_F(MadeUpMachine, AFileIsFoundBehindTheLoopDevicesOverIt) {
    const auto loopsOver = [&](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        std::set<std::string> names;
        for (const BlockNode* loop : snapshot_->LoopsOver(st.st_dev, st.st_ino)) names.insert(loop->name);
        return names;
    };
    EXPECT_EQ(loopsOver(image_), (std::set<std::string>{"loop0", "loop2"}));
    EXPECT_EQ(loopsOver(other_), (std::set<std::string>{"loop3", "loop4"}));
    EXPECT_TRUE(loopsOver(sysfs_.File("unrelated.img")).empty());

    struct stat swap {};
    ASSERT_EQ(::stat(swapFile_.c_str(), &swap), 0);
    ASSERT_NE(snapshot_->SwapFile(swap.st_dev, swap.st_ino), nullptr);
    EXPECT_EQ(snapshot_->SwapFile(swap.st_dev, swap.st_ino)->name, swapFile_);
    struct stat image {};
    ASSERT_EQ(::stat(image_.c_str(), &image), 0);
    EXPECT_EQ(snapshot_->SwapFile(image.st_dev, image.st_ino), nullptr);
}

}  // namespace
}  // namespace vantor::platform
