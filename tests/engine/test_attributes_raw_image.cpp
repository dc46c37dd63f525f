// Extended attributes hold what was added to a file (where it came from, tags, comments): an erase
// must leave none of their values on the device, whether the file system keeps a value inside the
// inode or in a block of its own.

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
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
using testing::LoopImageOptions;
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

// Twenty values of 13 to 60,000 bytes, one file each, on each kind of storage: where the overwrite
// in place cannot reach the old bytes, every item says that values may remain and why; where it
// says nothing, no value is left on the raw image.
struct AttributeCase {
    const char* label;
    LoopImageOptions options;
    std::uint64_t megabytes;
    bool asRoot;
    bool mayRemain;       // every item with a value says values may remain
    const char* because;  // a word of that reason
};

void PrintTo(const AttributeCase& row, std::ostream* out) { *out << row.label; }

class AttributesTable : public ::testing::TestWithParam<AttributeCase> {};

INSTANTIATE_TEST_SUITE_P(
    Storage, AttributesTable,
    ::testing::Values(
        // The journal checkpoint (root) writes the overwritten inode and block home before the
        // block is freed, and the run's last one clears the journal's copies.
        AttributeCase{"ext4", {"ext4", "-b 4096 -I 256", ""}, 64, true, false, ""},
        AttributeCase{"ext4_ea_inode", {"ext4", "-b 4096 -I 256 -O ea_inode", ""}, 64, true, true, "ea_inode"},
        AttributeCase{"ext4_without_root", {"ext4", "-b 4096 -I 256", ""}, 64, false, true, "root"},
        AttributeCase{"xfs", {"xfs", "", ""}, 320, true, true, "XFS"},
        AttributeCase{"btrfs", {"btrfs", "", ""}, 128, true, true, "btrfs"}),
    [](const ::testing::TestParamInfo<AttributeCase>& row) { return std::string(row.param.label); });

std::string ValueMarker(std::size_t index) {
    char marker[16];
    std::snprintf(marker, sizeof marker, "<xa%02zu-v>", index);
    return marker;
}

// What the erase of `paths` (each with values) got wrong, or "".
std::string EraseAndCheck(const std::vector<std::string>& paths, const AttributeCase& row) {
    TShredder shredder;
    testing::ReportLog reports(shredder);
    std::string problems;
    for (const std::string& path : paths) {
        if (shredder.ShredItem(path, false, true, false) != soDone) problems += path + ": not done; ";
        const std::vector<TShredReport> found = reports.For(path);
        if (found.size() != 1) {
            problems += path + ": " + std::to_string(found.size()) + " reports; ";
            continue;
        }
        const TShredReport& report = found.front();
        if (report.AttributesDestroyed != 1) problems += path + ": " + std::to_string(report.AttributesDestroyed) + " destroyed; ";
        if (report.AttributesMayRemain != row.mayRemain)
            problems += path + ": may remain " + (report.AttributesMayRemain ? "yes" : "no") + " (" + report.AttributesReason + "); ";
        if (report.AttributesMayRemain && report.AttributesReason.find(row.because) == std::string::npos)
            problems += path + ": the reason does not say " + row.because + ": " + report.AttributesReason + "; ";
    }
    return problems;
}

TEST_P(AttributesTable, NoValueStaysUnlessTheItemSaysSo) {
    const AttributeCase& row = GetParam();
    LoopImage image(row.megabytes, row.options);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    std::vector<std::string> paths;
    std::vector<std::size_t> stored;  // which values the file system took
    for (std::size_t i = 0; i < 20; ++i) {
        const auto length = static_cast<std::size_t>(std::lround(13 * std::pow(60000.0 / 13, static_cast<double>(i) / 19)));
        const testing::Bytes value = Repeated(ValueMarker(i), length);
        const std::string path = image.MountPoint() + "/valued-" + std::to_string(i);
        WriteFileText(path, "contents");
        // Too large for this file system (ext4 without ea_inode, Btrfs): not a value to look for.
        if (setxattr(path.c_str(), "user.note", value.data(), value.size(), 0) != 0) {
            unlink(path.c_str());
            continue;
        }
        paths.push_back(path);
        stored.push_back(i);
    }
    ASSERT_GE(stored.size(), 10u);
    // As values written long ago lie: at home, not only in the log (XFS keeps a fresh one in its
    // log, in sectors whose first bytes the log replaces). A freeze writes everything home.
    ASSERT_EQ(Shell("fsfreeze -f '" + image.MountPoint() + "' && fsfreeze -u '" + image.MountPoint() + "'"), 0);
    for (std::size_t i : stored) ASSERT_TRUE(image.ImageContains(AsBytes(ValueMarker(i)))) << i << ": never reached the image";

    std::string problems;
    if (row.asRoot) {
        problems = EraseAndCheck(paths, row);
    } else {
        const std::string above = image.MountPoint().substr(0, image.MountPoint().rfind('/'));
        ASSERT_EQ(chmod(above.c_str(), 0755), 0);
        ASSERT_EQ(chmod(image.MountPoint().c_str(), 0777), 0);
        for (const std::string& path : paths) ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
        problems = testing::RunAsNobody([&] { return EraseAndCheck(paths, row); });
        if (problems.rfind("SKIP ", 0) == 0) GTEST_SKIP() << problems.substr(5);
    }
    EXPECT_EQ(problems, "");
    image.Unmount();

    std::vector<std::size_t> left;
    for (std::size_t i : stored)
        if (image.ImageContains(AsBytes(ValueMarker(i)))) left.push_back(i);
    std::string which;
    for (std::size_t i : left) which += " " + std::to_string(i);
    std::printf("%s: %zu of %zu values left on the image:%s\n", row.label, left.size(), stored.size(), which.c_str());
    if (!row.mayRemain) {
        EXPECT_TRUE(left.empty()) << left.size() << " of " << stored.size() << " left, the first " << left.front();
    }
}

// Security labels and ACLs are the kernel's: never overwritten, and the item says so; a file with
// a value of its own alone beside them stays without the note.
TEST(AttributesRawImage, SecurityLabelsAndAclsAreSaidToRemain) {
    LoopImage image(64, "-b 4096 -I 256");
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    // An ACL granting two users read access: version 2, then (tag, permissions, id) per entry.
    std::string acl;
    const auto put = [&acl](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, id] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0x01, 0xFFFFFFFF}, {0x02, 0x5A17AC1D}, {0x02, 0x5A17AC1E}, {0x04, 0xFFFFFFFF}, {0x10, 0xFFFFFFFF}, {0x20, 0xFFFFFFFF}}) {
        put(tag, 2);
        put(tag == 0x01 ? 6 : 4, 2);
        put(id, 4);
    }
    struct Row {
        const char* file;
        const char* attribute;
        std::string value;
        bool mayRemain;
    };
    const std::vector<Row> rows = {
        {"labelled", "security.vantor-test", "<security-label-marker>", true},
        {"shared", "system.posix_acl_access", acl, true},
        {"plain", "user.note", "<user-value-marker>", false},
    };
    for (const Row& row : rows) {
        const std::string path = image.MountPoint() + "/" + row.file;
        WriteFileText(path, "contents");
        ASSERT_EQ(setxattr(path.c_str(), row.attribute, row.value.data(), row.value.size(), 0), 0)
            << row.attribute << ": " << std::strerror(errno);
    }
    TShredder shredder;
    testing::ReportLog reports(shredder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = image.MountPoint() + "/" + row.file;
        EXPECT_EQ(shredder.ShredItem(path, false, true, false), soDone);
        const TShredReport report = reports.One(path);
        EXPECT_EQ(report.AttributesMayRemain, row.mayRemain);
        if (row.mayRemain) {
            EXPECT_NE(report.AttributesReason.find(row.attribute), std::string::npos) << report.AttributesReason;
        }
    }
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
