// The drive listing against real loop devices: identity and size, and every kind of use that
// must keep a whole-drive erase away (a mount, a mount on a partition, swap, a loop device set up
// on the drive's node, the running system).

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "platform/drives.h"
#include "support/drive_fixtures.h"

namespace vantor::platform {
namespace {

using testing::LoopImage;
using testing::MarkedDrive;

std::optional<Drive> Listed(const std::string& path) {
    for (Drive& drive : ListDrives()) {
        if (drive.path == path) return std::move(drive);
    }
    return std::nullopt;
}

bool HasUse(const Drive& drive, DriveUse::Kind kind, const std::string& words) {
    return std::any_of(drive.uses.begin(), drive.uses.end(), [&](const DriveUse& use) {
        return use.kind == kind && use.what.find(words) != std::string::npos;
    });
}

std::string Uses(const Drive& drive) {
    std::string text;
    for (const DriveUse& use : drive.uses) text += std::string(DriveUseKindName(use.kind)) + ": " + use.what + "\n";
    return text;
}

TEST(Drives, FreeLoopDeviceIsListedWithItsSizeBackingFileAndNoUse) {
    MarkedDrive marked(3, "LISTED-");
    if (marked.Device().empty()) GTEST_SKIP() << marked.Reason();
    const std::optional<Drive> drive = Listed(marked.Device());
    ASSERT_TRUE(drive) << marked.Device() << " is not listed";
    EXPECT_EQ(drive->name, marked.Name());
    EXPECT_EQ(drive->size, 3u << 20);
    EXPECT_EQ(drive->device, marked.Number());
    EXPECT_EQ(drive->transport, "loop");
    EXPECT_EQ(drive->backingFile, marked.Image());
    EXPECT_TRUE(drive->uses.empty()) << Uses(*drive);
    EXPECT_FALSE(drive->holdsSystem);

    const std::optional<Drive> same = DriveOf(marked.Number());
    ASSERT_TRUE(same);
    EXPECT_EQ(same->path, marked.Device());
}

TEST(Drives, MountedFileSystemMarksTheDriveInUse) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::optional<Drive> drive = Listed(image.Device());
    ASSERT_TRUE(drive);
    EXPECT_TRUE(HasUse(*drive, DriveUse::Kind::Mounted, "mounted on " + image.MountPoint())) << Uses(*drive);
    EXPECT_FALSE(drive->holdsSystem);
}

// A partition is no drive of its own: its mount counts for its disk, and DriveOf leads from the
// partition's number to the disk.
TEST(Drives, MountedPartitionMarksItsWholeDriveAndLeadsToIt) {
    testing::PartitionedDrive disk;
    if (!disk.Available()) GTEST_SKIP() << disk.Reason();
    const std::vector<Drive> drives = ListDrives();
    EXPECT_TRUE(std::none_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.path == disk.Partition(); }));
    const std::optional<Drive> drive = Listed(disk.Device());
    ASSERT_TRUE(drive);
    EXPECT_TRUE(HasUse(*drive, DriveUse::Kind::Mounted, disk.Partition() + " mounted on " + disk.MountPoint()))
        << Uses(*drive);

    const std::optional<Drive> owner = DriveOf(MarkedDrive::StatOfDevice(disk.Partition()));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->path, disk.Device());
}

TEST(Drives, ActiveSwapIsAUseOfTheRunningSystem) {
    testing::SwapDrive swap("SWAP-");
    if (!swap.Available()) GTEST_SKIP() << swap.Reason();
    const std::optional<Drive> drive = Listed(swap.Drive().Device());
    ASSERT_TRUE(drive);
    EXPECT_TRUE(HasUse(*drive, DriveUse::Kind::Swap, "active swap on " + swap.Drive().Device())) << Uses(*drive);
    EXPECT_TRUE(HasUse(*drive, DriveUse::Kind::System, swap.Drive().Device())) << Uses(*drive);
    EXPECT_TRUE(drive->holdsSystem);
}

// A loop device set up on the drive's own node writes to it without showing in its holders.
TEST(Drives, LoopDeviceOnTheDrivesNodeHoldsIt) {
    MarkedDrive lower(2, "LOWER-");
    if (lower.Device().empty()) GTEST_SKIP() << lower.Reason();
    testing::LoopDevice upper(lower.Device());
    if (upper.Device().empty()) GTEST_SKIP() << upper.Reason();
    const std::optional<Drive> drive = Listed(lower.Device());
    ASSERT_TRUE(drive);
    EXPECT_TRUE(HasUse(*drive, DriveUse::Kind::Holder, "backs " + upper.Device())) << Uses(*drive);
}

TEST(Drives, TheDriveOfTheRootFileSystemHoldsTheSystem) {
    struct stat root {};
    ASSERT_EQ(stat("/", &root), 0);
    const std::optional<Drive> drive = DriveOf(root.st_dev);
    if (!drive) GTEST_SKIP() << "/ is not on a block device that sysfs knows (" << major(root.st_dev) << ":"
                             << minor(root.st_dev) << ")";
    EXPECT_TRUE(drive->holdsSystem) << Uses(*drive);
    EXPECT_TRUE(HasUse(*drive, DriveUse::Kind::System, "mounted on /")) << Uses(*drive);
}

TEST(Drives, NumbersSysfsDoesNotKnowHaveNoDrive) {
    EXPECT_FALSE(DriveOf(makedev(0, 0)));
    struct stat proc {};
    ASSERT_EQ(stat("/proc", &proc), 0);
    EXPECT_FALSE(DriveOf(proc.st_dev));
}

}  // namespace
}  // namespace vantor::platform
