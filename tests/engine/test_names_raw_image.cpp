// An erased tree must leave none of its names on the device. Deleting an entry is not enough:
// ext4 writes a logged folder block home only at a journal checkpoint, and a folder removed before
// then frees its block as it last was at home, with every name it held. Where the names cannot be
// cleared, every deleted item's report must say so, never a silent "done".

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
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
using testing::ReadFileBytes;
using testing::Shell;
using testing::WriteFileText;
using testing::WriteFilled;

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

// Killed after a file was cut to nothing under its scrubbed name, the erase must never leave that
// file under its own name: its renames were on the device before the cut, one file at a time or
// with several of the folder in flight. A child erases the folder and is killed (SIGKILL) once a
// few files were cut; the image is copied as the device holds it, the copy's journal replayed as a
// crash would have it, and the folder listed there.
class NamesAtACrash : public ::testing::TestWithParam<std::int32_t> {};

INSTANTIATE_TEST_SUITE_P(FilesInFlight, NamesAtACrash, ::testing::Values(1, 16));

// Follows the folder's renames back to the names the files had, and notes each file cut (changed
// under a name that is not its own) until `cuts` of them were.
class CutWatch {
public:
    CutWatch(const std::string& folder, const std::vector<std::string>& originals)
        : fd_(inotify_init1(IN_CLOEXEC)), originals_(originals.begin(), originals.end()) {
        for (const std::string& name : originals) originOf_[name] = name;
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY), 0);
    }
    ~CutWatch() { close(fd_); }
    CutWatch(const CutWatch&) = delete;
    CutWatch& operator=(const CutWatch&) = delete;

    // The original names of the first `cuts` files cut; fewer when the watch ends first.
    std::vector<std::string> Cut(std::size_t cuts) {
        std::vector<std::string> cut;
        std::map<std::uint32_t, std::string> moving;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; cut.size() < cuts && (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + got && cut.size() < cuts;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                if (event->len == 0) continue;
                const std::string name = event->name;
                if (event->mask & IN_MOVED_FROM) moving[event->cookie] = originOf_[name];
                if (event->mask & IN_MOVED_TO) originOf_[name] = moving[event->cookie];
                if ((event->mask & IN_MODIFY) && originals_.count(name) == 0) cut.push_back(originOf_[name]);
            }
        }
        return cut;
    }

private:
    int fd_;
    std::set<std::string> originals_;
    std::map<std::string, std::string> originOf_;
};

TEST_P(NamesAtACrash, AFileCutUnderItsScrubbedNameNeverComesBackUnderItsOwn) {
    if (Shell("command -v e2fsck >/dev/null && command -v debugfs >/dev/null") != 0)
        GTEST_SKIP() << "e2fsck and debugfs (e2fsprogs) are needed to replay and read the image";
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string folder = image.MountPoint() + "/Crash-qz9";
    MakeDirs(folder);
    std::vector<std::string> names;
    // Enough that the kill lands mid-way even with 16 in flight and their renamed files waiting
    // for their cut: the copy must hold files the erase had not reached.
    for (int i = 0; i < 400; ++i) {
        names.push_back("Secret-name-qz9-" + std::to_string(i) + ".txt");
        // Whole blocks: a pass that grew a file would have its data sync commit the renames too.
        WriteFilled(folder + "/" + names.back(), 4096, 'o');
    }
    ASSERT_EQ(Shell("sync -f '" + folder + "'"), 0);

    CutWatch watch(folder, names);
    const pid_t child = fork();
    if (child == 0) {
        TShredder shredder;
        shredder.FilesInFlight = GetParam();
        shredder.ShredItem(folder, false, true, false);
        _exit(0);
    }
    const std::vector<std::string> cut = watch.Cut(5);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(cut.size(), 5u) << "the erase ended before five files were cut";

    const std::string copy = image.ImagePath() + ".crashed";
    ASSERT_EQ(Shell("cp --sparse=always '" + image.ImagePath() + "' '" + copy + "'"), 0);
    // 0 to 2: the file system is whole (the journal replayed, or repaired).
    const int checked = Shell("e2fsck -fy '" + copy + "' >/dev/null 2>&1");
    ASSERT_TRUE(checked >= 0 && checked <= 2) << "e2fsck: " << checked;
    ASSERT_EQ(Shell("debugfs -R 'ls -p /Crash-qz9' '" + copy + "' > '" + copy + ".list' 2>/dev/null"), 0);
    const testing::Bytes listing = ReadFileBytes(copy + ".list");
    const std::string listed(listing.begin(), listing.end());
    const auto listedName = [&](const std::string& name) { return listed.find("/" + name + "/") != std::string::npos; };
    // The copy shows the fault only if it is from the middle of the erase.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), listedName)) << "no file the erase had not reached is listed";
    for (const std::string& name : cut) EXPECT_FALSE(listedName(name)) << name << " is back after the crash";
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
