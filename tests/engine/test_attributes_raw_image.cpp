// Extended attributes hold what was added to a file (where it came from, tags, comments): an erase
// must leave none of their values on the device, whether the file system keeps a value inside the
// inode or in a block of its own.

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shredder.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::LoopImage;
using testing::PathExists;
using testing::Repeated;
using testing::Shell;
using testing::WriteFileText;

TEST(AttributesRawImage, NoValueIsLeftOnTheDevice) {
    // 256-byte inodes keep a small value inside the inode; a large one goes to a block of its own.
    LoopImage image(32, "-b 4096 -I 256");
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    struct Case {
        const char* file;
        const char* attribute;
        std::string value;
    };
    const testing::Bytes large = Repeated("<attr-marker-block>", 3000);
    const std::vector<Case> cases = {
        {"download.pdf", "user.xdg.origin.url", "https://attr-marker-inline.example/q3.pdf"},
        {"notes.txt", "user.comment", std::string(large.begin(), large.end())},
    };
    for (const Case& row : cases) {
        const std::string path = image.MountPoint() + "/" + row.file;
        WriteFileText(path, "contents");
        ASSERT_EQ(setxattr(path.c_str(), row.attribute, row.value.data(), row.value.size(), 0), 0) << std::strerror(errno);
    }
    ASSERT_EQ(Shell("sync -f '" + image.MountPoint() + "'"), 0);
    for (const Case& row : cases)
        ASSERT_TRUE(image.ImageContains(AsBytes(row.value.substr(0, 19)))) << row.file << ": never reached the image";

    TShredder shredder;
    testing::ReportLog reports(shredder);
    for (const Case& row : cases) {
        const std::string path = image.MountPoint() + "/" + row.file;
        EXPECT_EQ(shredder.ShredItem(path, false, true, false), soDone) << row.file;
        EXPECT_FALSE(PathExists(path));
        EXPECT_EQ(reports.One(path).AttributesDestroyed, 1u) << row.file;
    }
    image.Unmount();

    for (const Case& row : cases) EXPECT_FALSE(image.ImageContains(AsBytes(row.value.substr(0, 19)))) << row.file;
}

// A kept file (keep mode, a segment) keeps its attributes: they go only with the data.
TEST(AttributesRawImage, KeptFilesKeepTheirAttributes) {
    testing::TempDir dir;
    const std::string path = dir / "kept.txt";
    WriteFileText(path, "contents");
    const std::string value = "keep-me";
    if (setxattr(path.c_str(), "user.tag", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    TShredder shredder;
    shredder.IntSegmentLength = 4;
    for (bool segment : {false, true}) {
        EXPECT_EQ(shredder.ShredItem(path, segment, true, !segment), soDone);
        char got[16] = {};
        EXPECT_EQ(getxattr(path.c_str(), "user.tag", got, sizeof got), static_cast<ssize_t>(value.size()));
        EXPECT_EQ(std::string(got), value);
    }
}

}  // namespace
}  // namespace vantor
