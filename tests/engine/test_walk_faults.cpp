// Failures in the middle of an erase, produced for real: a folder its owner cannot list, a delete
// refused after a good overwrite, and a Cancel in the first of many passes. Each must come out as
// a failure (or an interruption) with a report that says where it stopped, and must leave what it
// could not finish where it was.

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileText;

constexpr uid_t kNobody = 65534;

// Sets or clears one inode flag (append-only, immutable) of an open folder; false when the file
// system has no such flags.
bool SetInodeFlag(int fd, int flag, bool on) {
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? (flags | flag) : (flags & ~flag);
    return ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

TEST(WalkFaults, FolderThatCannotBeListedFailsTheErase) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root to hand the tree to another user";
    TempDir tmp;
    chmod(tmp.Path().c_str(), 0755);
    const std::string tree = tmp / "tree";
    MakeDirs(tree + "/locked");
    WriteFileText(tree + "/plain", "plain");
    WriteFileText(tree + "/locked/inside", "inside");
    // The tree is the erasing user's own, but one folder in it is not: it can neither be listed
    // nor opened up (its owner could give itself back the right to read a folder of mode 0).
    for (const std::string& path : {tree, tree + "/plain"}) ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod((tree + "/locked").c_str(), 0700), 0);

    const std::string verdict = testing::RunAsNobody([&]() -> std::string {
        TShredder shredder;
        testing::ReportLog reports(shredder);
        const TShredOutcome outcome = shredder.ShredItem(tree, false, true, false);
        std::string problems;
        if (outcome != soFailed) problems += " outcome " + std::to_string(static_cast<int>(outcome)) + " (not soFailed);";
        const auto locked = reports.For(tree + "/locked");
        if (locked.size() != 1) problems += " " + std::to_string(locked.size()) + " reports for the locked folder;";
        for (const TShredReport& report : locked)
            if (report.Step != ssListFolder || report.Error != EACCES)
                problems += std::string(" its report says ") + ShredStepName(report.Step) + ": " + report.Reason + ";";
        return problems;
    });
    if (verdict.rfind("SKIP ", 0) == 0) GTEST_SKIP() << verdict.substr(5);
    EXPECT_EQ(verdict, "");
    for (const std::string& path : {tree, tree + "/locked", tree + "/locked/inside"})
        EXPECT_TRUE(PathExists(path)) << path << " is no longer there under its own name";
}

// The file's folder turns append-only just before the last pass: the overwrite succeeds, every
// rename and delete in the folder is refused. Named directly, or met by the walk of a tree. The
// erase may still cut the file to nothing after its good overwrite, so whether it was overwritten
// is read from the device, where the old contents would still be.
class DeleteRefusedTest : public ::testing::TestWithParam<bool> {};

TEST_P(DeleteRefusedTest, OverwrittenFileThatStaysIsAFailure) {
    const bool walked = GetParam();
    testing::LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string tree = image.MountPoint() + "/tree";
    const std::string folder = tree + "/dir";
    MakeDirs(folder);
    const std::string file = folder + "/file";
    const std::string marker = "<overwritten-before-the-refused-delete-3h6t>";
    testing::WriteFileBytes(file, testing::Repeated(marker, 8192));
    ASSERT_TRUE(image.Sync());
    ASSERT_TRUE(image.ImageContains(testing::AsBytes(marker))) << "the marker never reached the device";
    // Held open, so that the flag comes off whatever names the erase left on the way to it, and
    // let go before the image is unmounted.
    struct HeldFolder {
        int fd;
        void Release() {
            if (fd < 0) return;
            SetInodeFlag(fd, FS_APPEND_FL, false);
            close(fd);
            fd = -1;
        }
        ~HeldFolder() { Release(); }
    } held{open(folder.c_str(), O_RDONLY | O_DIRECTORY)};
    if (!SetInodeFlag(held.fd, FS_APPEND_FL, true) || !SetInodeFlag(held.fd, FS_APPEND_FL, false))
        GTEST_SKIP() << "the image's file system has no append-only flag";

    TShredder shredder;
    shredder.IntMethod = smOnes;
    testing::ReportLog reports(shredder);
    shredder.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t pass, std::int32_t total) {
        if (pass == total) SetInodeFlag(held.fd, FS_APPEND_FL, true);
    };
    EXPECT_EQ(shredder.ShredItem(walked ? tree : file, false, true, false), soFailed);

    ASSERT_TRUE(PathExists(file)) << "the file is not under its own name any more";
    // Whatever length is left must hold the last pass only.
    const testing::Bytes left = ReadFileBytes(file);
    EXPECT_TRUE(left.empty() || left.size() == 8192) << "the file was cut to " << left.size() << " bytes";
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](std::uint8_t byte) { return byte == 0xFF; }))
        << "the file's contents are not the last pass";
    const TShredReport report = reports.One(file);
    EXPECT_TRUE(report.Step == ssRename || report.Step == ssDelete) << ShredStepName(report.Step);
    EXPECT_EQ(report.Error, EPERM);
    EXPECT_EQ(report.Reason, SystemErrorText(EPERM));
    EXPECT_EQ(report.PassesCompleted, 1);
    EXPECT_GE(report.BytesOverwritten, 8192u);
    EXPECT_TRUE(report.LeftInPlace);
    if (walked) {
        EXPECT_TRUE(PathExists(tree));
    }
    held.Release();
    image.Unmount();
    EXPECT_FALSE(image.ImageContains(testing::AsBytes(marker))) << "the file was not overwritten";
}

INSTANTIATE_TEST_SUITE_P(Named, DeleteRefusedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& testCase) {
                             return std::string(testCase.param ? "InATree" : "NamedFile");
                         });

TEST(WalkFaults, CancelInTheFirstPassLeavesTheFileWhole) {
    TempDir tmp;
    const std::string file = tmp / "big";
    constexpr std::size_t kSize = 8u << 20;
    testing::WriteFilled(file, kSize, 'b');

    TShredder shredder;
    shredder.IntMethod = smGutmann;
    testing::ReportLog reports(shredder);
    std::int32_t currentPass = 0;
    int checksInPass = 0;
    shredder.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t pass, std::int32_t) {
        currentPass = pass;
        checksInPass = 0;
    };
    // A few chunks into the first pass, or at the start of the next one for an engine that looks
    // less often.
    shredder.OnCheckForUserCancel = [&](TShredder&, bool& cancelled) {
        cancelled = currentPass > 1 || ++checksInPass > 3;
    };
    EXPECT_EQ(shredder.ShredItem(file, false, true, false), soInterrupted);

    ASSERT_TRUE(PathExists(file)) << "a cancelled file was deleted";
    struct stat st {};
    lstat(file.c_str(), &st);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), kSize) << "a cancelled file was cut";
    const TShredReport report = reports.One(file);
    EXPECT_EQ(report.Step, ssCancelled);
    EXPECT_EQ(report.Outcome, soInterrupted);
    EXPECT_TRUE(report.LeftInPlace);
    EXPECT_LT(report.PassesCompleted, 2);
}

}  // namespace
}  // namespace vantor
