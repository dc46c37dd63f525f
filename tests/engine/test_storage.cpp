// The storage verdict on real file systems: loop images of ext4 (default and data=journal),
// Btrfs and XFS with a reflinked copy, a tmpfs, and a loop device named as a whole device.
// A loop device takes the verdict of the file behind it, and that file lives on this machine's
// own storage: so the verdict expected on an image is never better than the image file's own.

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/storage.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::LoopImage;
using testing::LoopImageOptions;

int Severity(TStorageVerdict verdict) {
    return verdict == svInPlace ? 0 : verdict == svUnknown ? 1 : verdict == svCopiesMayRemain ? 2 : 3;
}

TStorageVerdict Worse(TStorageVerdict a, TStorageVerdict b) { return Severity(a) >= Severity(b) ? a : b; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ImageCase {
    const char* name;
    LoopImageOptions options;
    std::uint64_t megabytes;
    const char* setup;         // a shell command run in the mount point after the file is written
    TStorageVerdict expected;  // before the image file's own verdict is taken into account
    const char* reason;        // a part of the reason (or of the in-place text)
};

// Named in the test list, instead of gtest's dump of the bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// While it lives, new temporary folders (and so the loop images) are made on a tmpfs: the image
// file's own verdict is then in place unless swap is in use, and the file system's verdict shows
// alone.
class ImagesInMemory {
public:
    ImagesInMemory() {
        if (!memory_.Available()) return;
        const char* previous = std::getenv("TMPDIR");
        if (previous) previous_ = previous;
        hadPrevious_ = previous != nullptr;
        setenv("TMPDIR", memory_.Path().c_str(), 1);
    }
    ~ImagesInMemory() {
        if (!memory_.Available()) return;
        if (hadPrevious_)
            setenv("TMPDIR", previous_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    ImagesInMemory(const ImagesInMemory&) = delete;
    ImagesInMemory& operator=(const ImagesInMemory&) = delete;

private:
    const testing::SwapStateLock swapState_{testing::SwapStateLock::kDependsOnSwap};
    testing::TmpfsMount memory_{"size=1g"};
    std::string previous_;
    bool hadPrevious_ = false;
};

class StorageVerdictOnImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(StorageVerdictOnImage, JudgesTheFileSystemAndTheFile) {
    const ImageCase& c = GetParam();
    ImagesInMemory inMemory;
    LoopImage image(c.megabytes, c.options);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string file = image.MountPoint() + "/file";
    testing::WriteFilled(file, 64 * 1024, 0x33);
    ASSERT_TRUE(image.Sync());
    if (*c.setup) {
        ASSERT_EQ(testing::Shell("cd '" + image.MountPoint() + "' && " + c.setup), 0);
    }

    StorageCheck check;
    const StorageAssessment backing = check.AssessPath(image.ImagePath());
    const StorageAssessment found = check.AssessPath(file);
    EXPECT_EQ(found.Verdict, Worse(c.expected, backing.Verdict)) << found.Summary();
    if (c.expected != svInPlace || backing.Verdict == svInPlace) {
        EXPECT_TRUE(Contains(found.Reason, c.reason)) << found.Reason;
    }
    if (backing.Verdict != svInPlace) {
        EXPECT_TRUE(Contains(found.Reason, image.ImagePath())) << found.Reason;
    }
    EXPECT_EQ(found.FileSystemType, c.options.fsType);
    EXPECT_EQ(found.MountPoint, image.MountPoint());
    EXPECT_TRUE(found.DiscardCapable) << "a loop device can discard (it punches holes in its file)";

    // An erase judges the file it opened under the key its walk read, without looking again: the
    // same verdict and reason, on a check that meets this file system for the first time.
    platform::File opened;
    platform::EntryInfo walked;
    ASSERT_TRUE(platform::OpenForReading(file, opened).ok());
    ASSERT_TRUE(platform::StatOf(opened.Descriptor(), walked).ok());
    ASSERT_NE(walked.mountId, 0u) << "statx gives no mount id here";
    StorageCheck erasing;
    const StorageAssessment own = erasing.AssessOpenRegularFile(opened.Descriptor(), walked.mountId, walked.device);
    EXPECT_EQ(own.Verdict, found.Verdict);
    EXPECT_EQ(own.Summary(), found.Summary());
    EXPECT_EQ(own.FileSystemType, found.FileSystemType);
    EXPECT_EQ(own.MountId, found.MountId);
    EXPECT_EQ(own.Device, found.Device);
}

const ImageCase kImageCases[] = {
    {"Ext4", {"ext4", "", ""}, 32, "", svInPlace, "ext4 overwrites file data in place"},
    {"Ext4DataJournal", {"ext4", "", "data=journal"}, 32, "", svCopiesMayRemain, "data=journal"},
    {"Btrfs", {"btrfs", "", ""}, 256, "", svNotReachable, "copy-on-write"},
    {"XfsReflinkedCopy", {"xfs", "-m reflink=1", ""}, 320, "cp --reflink=always file copy", svNotReachable,
     "shared with another file"},
    {"XfsAlone", {"xfs", "-m reflink=1", ""}, 320, "", svInPlace, "xfs overwrites file data in place"},
};

INSTANTIATE_TEST_SUITE_P(Images, StorageVerdictOnImage, ::testing::ValuesIn(kImageCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StorageVerdict, FileSystemFactsAreGatheredOncePerFileSystem) {
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    testing::WriteFileText(image.MountPoint() + "/a", "a");
    testing::WriteFileText(image.MountPoint() + "/b", "b");
    StorageCheck check;
    const StorageAssessment a = check.AssessPath(image.MountPoint() + "/a");
    const StorageAssessment b = check.AssessPath(image.MountPoint() + "/b");
    const StorageAssessment folder = check.AssessPath(image.MountPoint());
    ASSERT_TRUE(a.FileSystem);
    EXPECT_EQ(a.FileSystem, b.FileSystem);
    EXPECT_EQ(a.FileSystem, folder.FileSystem);
    EXPECT_EQ(a.MountId, b.MountId);
    EXPECT_EQ(a.Verdict, b.Verdict);

    check.Forget();
    EXPECT_NE(check.AssessPath(image.MountPoint() + "/a").FileSystem, a.FileSystem);
}

// Links, FIFOs, sockets and folders are judged by their file system, without being followed or
// opened (a FIFO opened for reading would wait for a writer).
TEST(StorageVerdict, EntriesThatAreNotFilesAreJudgedByTheirFileSystem) {
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    testing::WriteFileText(mnt + "/file", "contents");
    ASSERT_EQ(testing::Shell("cd '" + mnt + "' && mkdir folder && mkfifo fifo && ln -s /dev/sda link && "
                             "python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"socket\")' "
                             "2>/dev/null || true"),
              0);
    StorageCheck check;
    const StorageAssessment file = check.AssessPath(mnt + "/file");
    for (const char* name : {"folder", "fifo", "link", "socket"}) {
        if (!testing::PathExists(mnt + "/" + name)) continue;
        const StorageAssessment entry = check.AssessPath(mnt + "/" + name);
        EXPECT_EQ(entry.FileSystem, file.FileSystem) << name;
        EXPECT_EQ(entry.Verdict, file.Verdict) << name << ": " << entry.Summary();
        EXPECT_FALSE(entry.File.regular || entry.File.blockDevice) << name;
    }
}

TEST(StorageVerdict, LoopDeviceNamedWholeTakesItsBackingFilesVerdict) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    StorageCheck check;
    const StorageAssessment backing = check.AssessPath(image.ImagePath());
    const StorageAssessment device = check.AssessPath(image.Device());
    EXPECT_TRUE(device.File.blockDevice);
    EXPECT_EQ(device.Verdict, backing.Verdict) << device.Summary();
    if (backing.Verdict == svInPlace) {
        EXPECT_EQ(device.Reason, "a whole block device is overwritten in place");
    } else {
        EXPECT_TRUE(Contains(device.Reason, backing.Reason)) << device.Reason;
    }
}

TEST(StorageVerdict, TmpfsIsInPlaceUnlessSwapIsInUse) {
    const testing::SwapStateLock swapState(testing::SwapStateLock::kDependsOnSwap);
    testing::TmpfsMount tmpfs;
    if (!tmpfs.Available()) GTEST_SKIP() << tmpfs.Reason();
    testing::WriteFileText(tmpfs.Path() + "/file", "in memory");
    StorageCheck check;
    const StorageAssessment found = check.AssessPath(tmpfs.Path() + "/file");

    const testing::Bytes swaps = testing::ReadFileBytes("/proc/swaps");
    const bool swapInUse = std::count(swaps.begin(), swaps.end(), '\n') > 1;
    EXPECT_EQ(found.FileSystemType, "tmpfs");
    EXPECT_FALSE(found.DiscardCapable);
    if (swapInUse) {
        EXPECT_EQ(found.Verdict, svCopiesMayRemain);
        EXPECT_TRUE(Contains(found.Reason, "swap is in use")) << found.Reason;
    } else {
        EXPECT_EQ(found.Verdict, svInPlace);
        EXPECT_EQ(found.Reason, "tmpfs keeps files in memory and overwrites them there");
    }
}

TEST(StorageVerdict, TrimAfterEraseTrimsADiscardingChainAndNothingElse) {
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    testing::WriteFileText(image.MountPoint() + "/gone", "soon gone");
    StorageCheck check;
    const StorageAssessment before = check.AssessPath(image.MountPoint() + "/gone");
    const TrimResult trimmed = check.TrimAfterErase(before);
    EXPECT_TRUE(trimmed.Attempted);
    EXPECT_TRUE(trimmed.Status.ok()) << trimmed.Reason;
    EXPECT_TRUE(Contains(trimmed.Reason, "was trimmed")) << trimmed.Reason;

    const TrimResult wholeDevice = check.TrimAfterErase(check.AssessPath(image.Device()));
    EXPECT_FALSE(wholeDevice.Attempted) << wholeDevice.Reason;

    const TrimResult unchecked = check.TrimAfterErase(StorageAssessment{});
    EXPECT_FALSE(unchecked.Attempted);
    EXPECT_FALSE(unchecked.Status.ok());
}

TEST(StorageVerdict, WhatCannotBeCheckedIsUnknownWithTheReason) {
    StorageCheck check;
    const StorageAssessment missing = check.AssessPath("/nonexistent-vantor-path/file");
    EXPECT_EQ(missing.Verdict, svUnknown);
    EXPECT_EQ(missing.Status.error, ENOENT);
    EXPECT_TRUE(Contains(missing.Reason, "could not be checked")) << missing.Reason;
    EXPECT_EQ(check.AssessOpenFile(-1).Verdict, svUnknown);
}

// A verdict of "in place" rests on facts of the devices below; with /sys out of sight (a container
// that mounts /proc but not /sys) they cannot be read, and the verdict says so instead of
// "in place".
TEST(StorageVerdict, MissingDeviceFactsAreUnknownNeverInPlace) {
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string file = image.MountPoint() + "/file";
    testing::WriteFileText(file, "data");
    const std::string verdict = testing::RunInChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/sys", "tmpfs", 0, "size=1m") != 0)
            return std::string("skip: no mount namespace here: ") + std::strerror(errno);
        StorageCheck check;
        const StorageAssessment assessment = check.AssessPath(file);
        return std::string(StorageVerdictName(assessment.Verdict)) + "|" + assessment.Reason;
    });
    if (verdict.rfind("skip: ", 0) == 0) GTEST_SKIP() << verdict;
    EXPECT_EQ(verdict.substr(0, verdict.find('|')), "unknown") << verdict;
    EXPECT_TRUE(Contains(verdict, "could not be read")) << verdict;
}

}  // namespace
}  // namespace vantor
