// An erased tree must leave none of its names on the device. Deleting an entry is not enough:
// ext4 writes a logged folder block home only at a journal checkpoint, and a folder removed before
// then frees its block as it last was at home, with every name it held. Where the names cannot be
// cleared, every deleted item's report must say so, never a silent "done".

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::LoopImage;
using testing::LoopImageOptions;
using testing::MakeDirs;
using testing::PathExists;
using testing::WriteFileText;

constexpr uid_t kNobody = 65534;

// A tree of folders two deep beside the named one's own files, so that names sit in folder
// blocks of every level; each name is unique enough not to turn up on a fresh file system.
struct Tree {
    std::string root;
    std::vector<std::string> names;  // every file and folder name in it, the root's included
    std::vector<std::string> paths;  // every file and folder path in it, the root last
};

Tree MakeTree(const std::string& parent) {
    Tree tree;
    tree.root = parent + "/Root-folder-qz8";
    const std::vector<std::string> folders = {"", "/Folder-qz8-a", "/Folder-qz8-b", "/Folder-qz8-b/Nested-qz8-c"};
    for (std::size_t f = folders.size(); f-- > 0;) {
        const std::string folder = tree.root + folders[f];
        MakeDirs(folder);
        for (int i = 0; i < 30; ++i) {
            const std::string name = "Salary-list-qz8-" + std::to_string(f) + "-" + std::to_string(i) + ".ods";
            WriteFileText(folder + "/" + name, "contents");
            tree.names.push_back(name);
            tree.paths.push_back(folder + "/" + name);
        }
        tree.names.push_back(folder.substr(folder.rfind('/') + 1));
        tree.paths.push_back(folder);
    }
    return tree;
}

// Every item the erase deleted says whether names may remain; the problems found, or "".
std::string NamesVerdicts(const testing::ReportLog& reports, const Tree& tree, bool mayRemain) {
    std::string problems;
    for (const std::string& path : tree.paths) {
        const std::vector<TShredReport> found = reports.For(path);
        if (found.size() != 1) {
            problems += path + ": " + std::to_string(found.size()) + " reports; ";
            continue;
        }
        const TShredReport& report = found.front();
        if (report.Outcome != soDone) problems += path + ": not done: " + report.Reason + "; ";
        if (report.NamesMayRemain != mayRemain || report.NamesReason.empty() != !mayRemain)
            problems += path + ": names may remain " + (report.NamesMayRemain ? "yes" : "no") + " (" +
                        report.NamesReason + "); ";
    }
    return problems;
}

struct FileSystemCase {
    const char* label;
    LoopImageOptions options;
    std::uint64_t megabytes;
    bool namesCleared;  // as root: none of the names is left on the device
};

void PrintTo(const FileSystemCase& row, std::ostream* out) { *out << row.label; }

class NamesRawImage : public ::testing::TestWithParam<FileSystemCase> {};

INSTANTIATE_TEST_SUITE_P(
    FileSystems, NamesRawImage,
    ::testing::Values(FileSystemCase{"ext4_1k", {"ext4", "-b 1024", ""}, 64, true},
                      FileSystemCase{"ext4_4k", {"ext4", "-b 4096", ""}, 64, true},
                      // No journal: a folder's blocks go home when it is synced.
                      FileSystemCase{"ext4_no_journal", {"ext4", "-b 4096 -O ^has_journal", ""}, 64, true},
                      // XFS keeps old folder blocks in its log and short folders inside freed
                      // inodes; nothing the erase may call clears them.
                      FileSystemCase{"xfs", {"xfs", "", ""}, 320, false}),
    [](const ::testing::TestParamInfo<FileSystemCase>& row) { return std::string(row.param.label); });

TEST_P(NamesRawImage, NoNameOfAnErasedTreeStaysOrTheReportsSaySo) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root for a loop image and the journal checkpoint";
    LoopImage image(GetParam().megabytes, GetParam().options);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const Tree tree = MakeTree(image.MountPoint());
    ASSERT_EQ(testing::Shell("sync -f '" + image.MountPoint() + "'"), 0);
    // The fixture shows the fault only if the names reached the device.
    ASSERT_TRUE(image.ImageContains(AsBytes(tree.names.front()))) << "never reached the image";

    TShredder shredder;
    testing::ReportLog reports(shredder);
    EXPECT_EQ(shredder.ShredItem(tree.root, false, true, false), soDone);
    EXPECT_FALSE(PathExists(tree.root));
    EXPECT_EQ(NamesVerdicts(reports, tree, !GetParam().namesCleared), "");
    image.Unmount();

    if (!GetParam().namesCleared) return;
    std::vector<std::string> left;
    for (const std::string& name : tree.names)
        if (image.ImageContains(AsBytes(name))) left.push_back(name);
    EXPECT_TRUE(left.empty()) << left.size() << " of " << tree.names.size() << " names left, first " << left.front();
}

// Without root there is no checkpoint: the names may stay, and every deleted item says why.
TEST(NamesRawImageNotRoot, EveryDeletedItemSaysNamesMayRemain) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root for a loop image and to hand the tree to another user";
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const Tree tree = MakeTree(image.MountPoint());
    // The other user must reach the image's mount point through the folder holding it.
    const std::string above = image.MountPoint().substr(0, image.MountPoint().rfind('/'));
    ASSERT_EQ(chmod(above.c_str(), 0755), 0);
    ASSERT_EQ(chmod(image.MountPoint().c_str(), 0777), 0);
    for (const std::string& path : tree.paths) ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;

    const std::string verdict = testing::RunAsNobody([&]() -> std::string {
        TShredder shredder;
        testing::ReportLog reports(shredder);
        std::string problems;
        if (shredder.ShredItem(tree.root, false, true, false) != soDone) problems += "the erase failed; ";
        problems += NamesVerdicts(reports, tree, true);
        for (const TShredReport& report : reports.All())
            if (report.NamesMayRemain && report.NamesReason.find("root") == std::string::npos)
                problems += report.Path + ": the reason does not say what is missing: " + report.NamesReason + "; ";
        return problems;
    });
    if (verdict.rfind("SKIP ", 0) == 0) GTEST_SKIP() << verdict.substr(5);
    EXPECT_EQ(verdict, "");
    EXPECT_FALSE(PathExists(tree.root));
}

}  // namespace
}  // namespace vantor
