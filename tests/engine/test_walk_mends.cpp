// What an erase must never do, each seen once reported as "done": cut a hard link outside the
// tree, delete what it never wrote (no passes, a name with a trailing slash, a file that arrived
// or grew during the erase), lose the read-only mode of a file it leaves behind, or call a failure
// a cancel. And every item gets exactly one report that says what was done to it.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using platform::EntryKind;
using testing::StatOf;
using testing::AsBytes;
using testing::Bytes;
using testing::Contains;
using testing::LoopImage;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::Repeated;
using testing::TempDir;
using testing::WriteFileBytes;

class WalkMendsTest : public ::testing::Test {
protected:
    TShredOutcome Shred(const std::string& path) { return shredder.ShredItem(path, false, true, false); }

    TempDir tmp;
    TShredder shredder;
    testing::ReportLog reports{shredder};
};

TEST_F(WalkMendsTest, HardLinkOutsideTheTreeKeepsItsLengthAndTimes) {
    const std::string tree = tmp / "tree";
    MakeDirs(tree);
    const std::string marker = "<linked-secret>";
    WriteFileBytes(tree + "/linked", Repeated(marker, 12288));  // whole blocks: the overwrite adds no slack
    const std::string outside = tmp / "outside-name";
    ASSERT_EQ(link((tree + "/linked").c_str(), outside.c_str()), 0);
    const struct stat before = StatOf(outside);

    EXPECT_EQ(Shred(tree), soDone);
    EXPECT_FALSE(PathExists(tree));
    ASSERT_TRUE(PathExists(outside));
    const struct stat after = StatOf(outside);
    EXPECT_EQ(after.st_size, before.st_size) << "the other name was cut";
    // Writing the passes moves the modification time on; the scrub's re-dating would move it back.
    EXPECT_GE(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "the other name was re-dated";
    EXPECT_GE(after.st_atim.tv_sec, before.st_atim.tv_sec) << "the other name was re-dated";
    EXPECT_FALSE(Contains(ReadFileBytes(outside), marker)) << "the data behind the other name was not overwritten";
    EXPECT_EQ(reports.One(tree + "/linked").OtherNames, 1u);
}

TEST_F(WalkMendsTest, NoPassesIsRefusedAndNothingIsDeleted) {
    const std::string tree = tmp / "tree";
    MakeDirs(tree + "/sub");
    const Bytes contents = Repeated("<not-written>", 5000);
    for (const char* name : {"/a", "/sub/b"}) WriteFileBytes(tree + name, contents);
    shredder.IntMethod = smPseudorandom;
    shredder.IntPasses = 0;
    for (const std::string& item : {tree + "/a", tree}) {
        EXPECT_EQ(Shred(item), soFailed) << item;
        for (const char* name : {"/a", "/sub/b"}) {
            ASSERT_TRUE(PathExists(tree + name)) << name << " deleted after shredding " << item;
            EXPECT_EQ(ReadFileBytes(tree + name), contents);
        }
    }
}

TEST_F(WalkMendsTest, FileNamedWithATrailingSlashIsNotTouched) {
    const std::string file = tmp / "file";
    const Bytes contents = Repeated("<slash>", 5000);
    WriteFileBytes(file, contents);
    EXPECT_EQ(Shred(file + "/"), soFailed);
    ASSERT_TRUE(PathExists(file));
    EXPECT_EQ(ReadFileBytes(file), contents);
}

// A file left in place because another descriptor holds a lock on it comes back read-only, as it
// was, whether it was named or met in a tree.
TEST_F(WalkMendsTest, ReadOnlyFileLeftInPlaceStaysReadOnly) {
    const std::string tree = tmp / "tree";
    MakeDirs(tree);
    const std::string file = tree + "/locked";
    WriteFileBytes(file, Repeated("<locked>", 5000));
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const int holder = open(file.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    for (const std::string& item : {file, tree}) {
        EXPECT_EQ(Shred(item), soFailed) << item;
        ASSERT_TRUE(PathExists(file));
        EXPECT_EQ(StatOf(file).st_mode & 07777, 0444u) << "after shredding " << item;
    }
    close(holder);
}

TEST_F(WalkMendsTest, ExceptionOfTheDataHandlerIsAFailureWithItsMessage) {
    const std::string file = tmp / "file";
    WriteFileBytes(file, Repeated("<thrown>", 5000));
    shredder.OnOverwriteDataReq = [](TShredder&, std::int32_t, std::uint32_t, bool&, TShredBlock&) {
        throw std::runtime_error("the data source broke down");
    };
    EXPECT_EQ(Shred(file), soFailed);
    EXPECT_TRUE(PathExists(file)) << "a file whose overwrite failed was deleted";
    const TShredReport report = reports.One(file);
    EXPECT_EQ(report.Outcome, soFailed);
    EXPECT_NE(report.Reason.find("the data source broke down"), std::string::npos) << report.Reason;
}

TEST_F(WalkMendsTest, EveryItemOfAMixedTreeGetsOneReport) {
    const std::string tree = tmp / "tree";
    MakeDirs(tree + "/sub/deeper");
    WriteFileBytes(tree + "/data", Repeated("<data>", 10000));
    WriteFileBytes(tree + "/empty", {});
    WriteFileBytes(tree + "/sub/inner", Repeated("<inner>", 3000));
    ASSERT_EQ(symlink("data", (tree + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((tree + "/fifo").c_str(), 0644), 0);
    shredder.IntPasses = 2;

    EXPECT_EQ(Shred(tree), soDone);
    EXPECT_FALSE(PathExists(tree));

    struct Expected {
        std::string path;
        EntryKind kind;
        bool written;
    };
    const std::vector<Expected> items{
        {tree, EntryKind::Directory, false},          {tree + "/data", EntryKind::Regular, true},
        {tree + "/empty", EntryKind::Regular, false}, {tree + "/sub", EntryKind::Directory, false},
        {tree + "/sub/inner", EntryKind::Regular, true}, {tree + "/sub/deeper", EntryKind::Directory, false},
        {tree + "/link", EntryKind::Symlink, false},  {tree + "/fifo", EntryKind::Fifo, false},
    };
    EXPECT_EQ(reports.All().size(), items.size()) << reports.Listing();
    for (const Expected& item : items) {
        const TShredReport report = reports.One(item.path);
        if (report.Path.empty()) continue;  // missing, already recorded
        EXPECT_EQ(report.Kind, item.kind) << item.path;
        EXPECT_EQ(report.Outcome, soDone) << item.path;
        EXPECT_EQ(report.Step, ssNone) << item.path;
        EXPECT_FALSE(report.LeftInPlace) << item.path;
        if (item.written) {
            EXPECT_EQ(report.PassesCompleted, 2) << item.path;
            EXPECT_GE(report.BytesOverwritten, 2 * report.Size) << item.path;
            EXPECT_GT(report.Size, 0u) << item.path;
        } else {
            EXPECT_EQ(report.BytesOverwritten, 0u) << item.path;
        }
    }
}

// ---- on the raw device ------------------------------------------------------------------------

// Whatever the erase did with a file it did not plan for, the file is either still there or its
// contents are gone from the device.
void ExpectWrittenOrLeft(LoopImage& image, const std::string& file, const std::string& marker, TShredOutcome outcome) {
    const bool left = PathExists(file);
    if (outcome == soDone) {
        EXPECT_FALSE(left) << "done, but " << file << " is still there";
    }
    image.Unmount();
    if (!left) {
        EXPECT_FALSE(image.ImageContains(AsBytes(marker))) << file << " was deleted without being overwritten";
    }
}

TEST(WalkMendsRaw, FileCreatedInAWalkedFolderIsOverwrittenOrLeft) {
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string tree = image.MountPoint() + "/tree";
    MakeDirs(tree + "/sub");
    testing::WriteFilled(tree + "/sub/first", 8192, 'f');
    const std::string late = tree + "/sub/late";
    const std::string marker = "<arrived-during-the-erase-4k2m>";
    TShredder shredder;
    shredder.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t, std::int32_t) {
        if (PathExists(late)) return;
        const int dir = open((tree + "/sub").c_str(), O_RDONLY | O_DIRECTORY);
        testing::WriteFileAt(dir, "late", Repeated(marker, 16384));
        close(dir);
    };
    const TShredOutcome outcome = shredder.ShredItem(tree, false, true, false);
    ExpectWrittenOrLeft(image, late, marker, outcome);
}

TEST(WalkMendsRaw, FileThatGrowsDuringItsOverwriteIsWrittenToItsEndOrLeft) {
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string file = image.MountPoint() + "/growing";
    testing::WriteFilled(file, 1 << 20, 'g');
    const std::string marker = "<appended-while-overwritten-8p1c>";
    TShredder shredder;
    shredder.IntPasses = 3;
    // Another writer appends while the passes run: before the second and before the last pass.
    shredder.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t pass, std::int32_t) {
        if (pass < 2) return;
        const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
        const Bytes more = Repeated(marker, 256 * 1024);
        if (fd >= 0 && write(fd, more.data(), more.size()) == static_cast<ssize_t>(more.size())) fsync(fd);
        if (fd >= 0) close(fd);
    };
    const TShredOutcome outcome = shredder.ShredItem(file, false, true, false);
    ExpectWrittenOrLeft(image, file, marker, outcome);
}

}  // namespace
}  // namespace vantor
