// Folder shredding through the public entry: the order in which a tree is destroyed, where a
// walk stops, what happens to entries that are not regular files, and the external commands.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "shred_test_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::ModeOf;
using testing::Bytes;
using testing::ListedNames;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFilled;

bool ListedBefore(const std::string& folder, const std::string& first, const std::string& second) {
    const std::vector<std::string> names = ListedNames(folder);
    return std::find(names.begin(), names.end(), first) < std::find(names.begin(), names.end(), second);
}

// A progress view that tells how many bytes each pass of an overwrite was set to cover.
class RangeRecorder : public UnseenProgressView {
public:
    explicit RangeRecorder(std::vector<std::int64_t>& ranges) : ranges_(ranges) {}
    void SetRangeHigh64(std::int64_t value) override {
        UnseenProgressView::SetRangeHigh64(value);
        ranges_.push_back(value);
    }

private:
    std::vector<std::int64_t>& ranges_;
};

class ShredFolderTest : public ::testing::Test {
protected:
    void SetUp() override { testing::RecordOverwrites(shredder, overwritten); }

    TShredOutcome Shred(const std::string& path) { return shredder.ShredItem(path, false, true, false); }

    TempDir tmp;
    TShredder shredder;
    std::vector<std::string> overwritten;
};

TEST_F(ShredFolderTest, EmptyFolderIsRemoved) {
    const std::string root = tmp / "empty";
    MakeDirs(root);
    EXPECT_EQ(Shred(root), soDone);
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(overwritten.empty());
}

// Files first (those directly inside before those of subfolders, each folder before its
// subfolders), then the folders after all their subfolders, the given folder last. Which of a
// and b comes first is the file system's listing order, so the expected order follows it.
TEST_F(ShredFolderTest, FilesFirstThenFoldersDeepestFirst) {
    const std::string root = tmp / "tree";
    MakeDirs(root + "/a");
    MakeDirs(root + "/b/c");
    WriteFilled(root + "/z", 5000, 'z');
    WriteFilled(root + "/a/x", 5000, 'x');
    WriteFilled(root + "/b/c/y", 5000, 'y');
    const bool aFirst = ListedBefore(root, "a", "b");

    testing::EntryWatch watch;
    for (const char* name : {"z", "a/x", "b/c/y", "a", "b/c", "b"}) watch.Watch(root + "/" + name, name);
    watch.Watch(root, ".");

    EXPECT_EQ(Shred(root), soDone);
    EXPECT_FALSE(PathExists(root));

    const std::vector<std::string> filesInOrder =
        aFirst ? std::vector<std::string>{"z", "a/x", "b/c/y"} : std::vector<std::string>{"z", "b/c/y", "a/x"};
    std::vector<std::string> expectedOverwrites;
    for (const auto& name : filesInOrder) expectedOverwrites.push_back(root + "/" + name);
    EXPECT_EQ(overwritten, expectedOverwrites);

    std::vector<std::string> expectedRemovals = filesInOrder;
    for (const char* name : aFirst ? std::vector<const char*>{"a", "b/c", "b", "."}
                                   : std::vector<const char*>{"b/c", "b", "a", "."})
        expectedRemovals.push_back(name);
    EXPECT_EQ(watch.Events(), expectedRemovals);
}

// Files inside dot-folders are overwritten like any other before they are deleted; left to the
// folder scrub they would only be truncated, their data still on the disk.
TEST_F(ShredFolderTest, FilesInsideHiddenFoldersAreOverwritten) {
    const std::string root = tmp / "tree";
    MakeDirs(root + "/.hidden/.deeper");
    WriteFilled(root + "/.hidden/secret", 100, 's');
    WriteFilled(root + "/.hidden/.deeper/more", 100, 'm');

    EXPECT_EQ(Shred(root), soDone);
    EXPECT_FALSE(PathExists(root));
    std::sort(overwritten.begin(), overwritten.end());
    EXPECT_EQ(overwritten, (std::vector<std::string>{root + "/.hidden/.deeper/more", root + "/.hidden/secret"}));
}

// A cancel during the second file: the first is gone; the second stays under its own name to be
// erased again, and the files after it and every folder stay as they were.
TEST_F(ShredFolderTest, CancelDuringSecondFileStopsTheWalk) {
    const std::string root = tmp / "tree";
    MakeDirs(root + "/sub");
    const std::vector<std::string> files{root + "/f1", root + "/f2", root + "/f3", root + "/sub/f4"};
    for (const auto& file : files) WriteFilled(file, 5000, 'A');
    shredder.OnCheckForUserCancel = [this](TShredder&, bool& cancel) { cancel = overwritten.size() == 2; };

    EXPECT_EQ(Shred(root), soInterrupted);
    ASSERT_EQ(overwritten.size(), 2u);
    for (const auto& file : files) {
        const bool reached = std::find(overwritten.begin(), overwritten.end(), file) != overwritten.end();
        EXPECT_EQ(PathExists(file), !reached || file == overwritten[1]) << file;
        if (!reached) {
            EXPECT_EQ(ReadFileBytes(file), Bytes(5000, 'A')) << file;
        }
    }
    EXPECT_TRUE(PathExists(root + "/sub"));
}

// A folder named with a trailing separator is the folder itself: its own name is scrubbed too.
TEST_F(ShredFolderTest, TrailingSeparatorNamesTheFolderItself) {
    const std::string root = tmp / "tree";
    MakeDirs(root + "/sub");
    WriteFilled(root + "/sub/x", 100, 'x');
    testing::EntryWatch watch;
    watch.Watch(root, "tree", true);

    EXPECT_EQ(Shred(root + "/"), soDone);
    EXPECT_FALSE(PathExists(root));
    EXPECT_EQ(overwritten, std::vector<std::string>{root + "/sub/x"});
    const std::vector<std::string> events = watch.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "tree renamed");
    EXPECT_EQ(events.back(), "tree");
}

TEST_F(ShredFolderTest, MissingAndEmptyPaths) {
    struct Case {
        const char* what;
        std::string path;
        TShredOutcome expected;
    };
    for (const Case& c : {Case{"missing", tmp / "nothing-here", soFailed}, Case{"empty", "", soDone}}) {
        overwritten.clear();
        EXPECT_EQ(Shred(c.path), c.expected) << c.what;
        EXPECT_TRUE(overwritten.empty()) << c.what;
    }
    EXPECT_FALSE(PathExists(tmp / "nothing-here"));
}

// SegmentOnly and OverwriteOnly belong to a single file; a folder is destroyed whole whatever
// they say.
TEST_F(ShredFolderTest, FileOnlyArgumentsDoNotReachAFolder) {
    const std::string root = tmp / "tree";
    MakeDirs(root);
    WriteFilled(root + "/big", 3 << 20, 'b');
    shredder.IntSegmentLength = 4096;
    std::vector<std::int64_t> ranges;
    shredder.ProgressFactory = [&ranges] { return std::make_unique<RangeRecorder>(ranges); };

    EXPECT_EQ(shredder.ShredItem(root, true, true, true), soDone);
    EXPECT_FALSE(PathExists(root));
    EXPECT_EQ(overwritten, std::vector<std::string>{root + "/big"});
    EXPECT_EQ(ranges, std::vector<std::int64_t>{3 << 20});
}

// ---- external commands ------------------------------------------------------------------------

// Names that a shell would act upon; started without one, each reaches the command as one
// harmless argument. (The traces a shell would leave are files in the current folder.)
const std::vector<std::string> kHostileNames{"a; touch pwned1", "$(touch pwned2)", "`touch pwned3`",
                                             "it's \"quoted\" & > pwned4", "plain"};

class ExternalCommandTest : public ShredFolderTest {
protected:
    void SetUp() override {
        ShredFolderTest::SetUp();
        MakeDirs(scratch);
        BuildTree();
        shredder.FileDirUseInt = false;
        shredder.ExtFileExe = recorder.Template();
        // Where the engine awaits commands it processes messages; a wait that does not end
        // fails the test there instead of hanging it.
        shredder.ProcessMessages = [this, deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30)] {
            ++messages;
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("still waiting for commands");
        };
    }

    // A shell script at `name` in the test folder, ready to be a command template's program.
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = tmp / name;
        testing::WriteFileText(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
        return path;
    }

    void BuildTree() {
        MakeDirs(root + "/sub");
        files.clear();
        for (const auto& name : kHostileNames) files.push_back(root + "/" + name);
        files.push_back(root + "/sub/inner");
        for (const auto& file : files) WriteFilled(file, 100, 'h');
    }

    void ExpectNoShellTraces() {
        EXPECT_TRUE(testing::ListNames(scratch).empty());
        EXPECT_TRUE(overwritten.empty());
    }

    void ExpectTreeIntact() {
        for (const auto& file : files) EXPECT_EQ(ReadFileBytes(file), Bytes(100, 'h')) << file;
    }

    int messages = 0;
    std::string root = tmp / "tree";
    std::string scratch = tmp / "cwd";
    std::vector<std::string> files;
    testing::CommandRecorder recorder{tmp};
};

// One command for the whole tree; the engine touches nothing inside it. Only the folder itself
// loses its read-only bit: its contents are the command's business.
TEST_F(ExternalCommandTest, WholeTreeGoesToOneFolderCommand) {
    shredder.ExtDirExe = recorder.Template();
    chmod((root + "/plain").c_str(), 0444);
    chmod(root.c_str(), 0555);
    {
        testing::CurrentDirGuard inScratch(scratch);
        EXPECT_EQ(Shred(root), soDone);
    }
    EXPECT_EQ(recorder.Lines(1), std::vector<std::string>{root});
    EXPECT_NE(ModeOf(root) & S_IWUSR, 0u);
    EXPECT_EQ(ModeOf(root + "/plain") & 07777, 0444u);
    ExpectTreeIntact();
    ExpectNoShellTraces();
}

// One command per file, then one per folder. The commands run concurrently, so only which
// arguments arrived is checked here, not the order in which they were started.
TEST_F(ExternalCommandTest, FilesThenFoldersEachGoToACommand) {
    shredder.ExtDirExe = recorder.Template();
    shredder.ExtShredFilesThenDir = true;
    {
        testing::CurrentDirGuard inScratch(scratch);
        EXPECT_EQ(Shred(root), soDone);
    }
    std::vector<std::string> expected = files;
    expected.push_back(root);
    expected.push_back(root + "/sub");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recorder.Lines(expected.size()), expected);
    ExpectTreeIntact();
    ExpectNoShellTraces();
}

// Without a folder command the files go to the file command and the folders are scrubbed by the
// engine once the file commands have ended.
TEST_F(ExternalCommandTest, FilesToCommandsFoldersScrubbed) {
    for (bool filesThenDir : {false, true}) {
        SCOPED_TRACE(filesThenDir);
        BuildTree();
        testing::Shell("rm -f '" + (tmp / "record.log") + "'");
        shredder.ExtShredFilesThenDir = filesThenDir;
        {
            testing::CurrentDirGuard inScratch(scratch);
            EXPECT_EQ(Shred(root), soDone);
        }
        std::vector<std::string> expected = files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(recorder.Lines(expected.size()), expected);
        EXPECT_FALSE(PathExists(root));
        EXPECT_TRUE(testing::ListNames(scratch).empty());
        // The recording command leaves its files; the folder scrub never deletes a file it has
        // not overwritten, so it overwrites them first.
        std::sort(overwritten.begin(), overwritten.end());
        EXPECT_EQ(overwritten, expected);
        overwritten.clear();
    }
}

// The folder scrub truncates and deletes whatever is left, so it waits until every file command
// has ended, the host's messages processed meanwhile. Each command here takes its time, records
// its file only if it still holds its bytes, and removes it: all are recorded when the call returns.
TEST_F(ExternalCommandTest, FolderScrubWaitsForTheFileCommands) {
    const std::string original = tmp / "original";
    WriteFilled(original, 100, 'h');
    shredder.ExtFileExe = Script("check-and-remove",
                                 "sleep 0.3\n"
                                 "cmp -s \"$1\" '" + original + "' && printf '%s\\n' \"$1\" >> '" + recorder.Log() + "'\n"
                                 "rm -f \"$1\"\n") + " %s";
    std::vector<std::string> expected = files;
    std::sort(expected.begin(), expected.end());
    for (bool filesThenDir : {false, true}) {
        SCOPED_TRACE(filesThenDir);
        BuildTree();
        testing::Shell("rm -f '" + recorder.Log() + "'");
        shredder.ExtShredFilesThenDir = filesThenDir;
        messages = 0;
        EXPECT_EQ(Shred(root), soDone);
        EXPECT_EQ(recorder.LinesNow(), expected);
        EXPECT_GT(messages, 0);
        EXPECT_FALSE(PathExists(root));
    }
}

// A file command that fails or is killed may have left its file as it was: no folder is scrubbed
// then, so that file stays whole where it was, and the outcome says so.
TEST_F(ExternalCommandTest, FailedFileCommandLeavesTheFolders) {
    for (const char* ending : {"exit 1", "kill -KILL $$"}) {
        SCOPED_TRACE(ending);
        BuildTree();
        shredder.ExtFileExe = Script("fails-on-plain",
                                     std::string("case \"$1\" in */plain) sleep 0.2; ") + ending + ";; esac\n"
                                     "rm -f \"$1\"\n") + " %s";
        EXPECT_EQ(Shred(root), soFailed);
        EXPECT_EQ(ReadFileBytes(root + "/plain"), Bytes(100, 'h'));
        for (const auto& file : files) {
            if (file != root + "/plain") {
                EXPECT_FALSE(PathExists(file)) << file;
            }
        }
        EXPECT_TRUE(PathExists(root + "/sub"));
    }
}

// A folder that is not there is never handed to a command: an empty argument can make a command
// fall back on its current folder. An empty path does nothing at all.
TEST_F(ExternalCommandTest, MissingFolderIsNotHandedToACommand) {
    shredder.ExtDirExe = recorder.Template();
    for (bool filesThenDir : {false, true}) {
        shredder.ExtShredFilesThenDir = filesThenDir;
        testing::CurrentDirGuard inScratch(scratch);
        EXPECT_EQ(Shred(tmp / "nothing-here"), soFailed) << filesThenDir;
        EXPECT_EQ(Shred(""), soDone) << filesThenDir;
    }
    EXPECT_TRUE(recorder.Lines(0).empty());
    ExpectTreeIntact();
}

}  // namespace
}  // namespace vantor
