// The public entry for single items: protective attributes, what each kind of entry gets, and
// the external file command.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "shred_test_support.h"
#include "support/fixtures.h"
#include "text/format.h"

namespace vantor {
namespace {

using testing::StatOf;
using testing::Bytes;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFilled;

class ShredItemTest : public ::testing::Test {
protected:
    TShredOutcome Shred(const std::string& path) { return shredder.ShredItem(path, false, true, false); }

    TempDir tmp;
    TShredder shredder;
};

// Read-only items are destroyed like any other: the bit is cleared first, on a file and on a
// folder, and a folder's read-only files lose it when the walk reaches them.
TEST_F(ShredItemTest, ReadOnlyItemsAreDestroyed) {
    const std::string file = tmp / "file";
    WriteFilled(file, 100, 'r');
    chmod(file.c_str(), 0444);
    const std::string folder = tmp / "folder";
    MakeDirs(folder + "/sub");
    WriteFilled(folder + "/sub/inner", 100, 'r');
    chmod((folder + "/sub/inner").c_str(), 0444);
    chmod((folder + "/sub").c_str(), 0555);
    chmod(folder.c_str(), 0555);

    for (const std::string& item : {file, folder}) {
        EXPECT_EQ(Shred(item), soDone) << item;
        EXPECT_FALSE(PathExists(item)) << item;
    }
}

// Links, FIFOs and sockets are removed as names without being opened; a link's target keeps
// every byte and its mode, a folder behind a link its contents.
TEST_F(ShredItemTest, NamesThatAreNotFilesGoAsNames) {
    const std::string target = tmp / "target";
    WriteFilled(target, 5000, 't');
    chmod(target.c_str(), 0640);
    MakeDirs(tmp / "dir");
    WriteFilled(tmp / "dir/inner", 5000, 'i');

    struct Case {
        const char* name;
        std::string linkTo;  // empty: a FIFO
    };
    const Case cases[] = {{"to-file", target}, {"to-dir", tmp / "dir"}, {"dangling", tmp / "none"}, {"fifo", ""}};
    for (const Case& c : cases) {
        const std::string path = tmp / c.name;
        if (c.linkTo.empty()) {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else {
            ASSERT_EQ(symlink(c.linkTo.c_str(), path.c_str()), 0);
        }
        EXPECT_EQ(Shred(path), soDone) << c.name;
        EXPECT_FALSE(PathExists(path)) << c.name;
    }
    EXPECT_EQ(ReadFileBytes(target), Bytes(5000, 't'));
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(tmp / "dir/inner"), Bytes(5000, 'i'));
}

// A device node is refused whoever names it: nothing is written, renamed or re-moded.
TEST_F(ShredItemTest, DeviceNodesAreRefused) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root to make device nodes";
    struct Case {
        const char* name;
        mode_t type;
        dev_t device;
    };
    // A loop minor that no loop device uses: even a wrong open could reach nothing.
    const Case cases[] = {{"char", S_IFCHR, makedev(1, 3)}, {"block", S_IFBLK, makedev(7, 250)}};
    for (const Case& c : cases) {
        const std::string node = tmp / c.name;
        ASSERT_EQ(mknod(node.c_str(), c.type | 0440, c.device), 0);
        for (bool internal : {true, false}) {
            shredder.FileDirUseInt = internal;
            shredder.ExtFileExe = "true %s";
            EXPECT_EQ(Shred(node), soFailed) << c.name;
            const struct stat st = StatOf(node);
            EXPECT_EQ(st.st_mode, c.type | 0440) << c.name;
            EXPECT_EQ(st.st_rdev, c.device) << c.name;
        }
    }
}

// The file goes to the command as one argument, whatever its name holds, without a shell; the
// engine leaves the file to the command, but clears its read-only bit first.
TEST_F(ShredItemTest, ExternalFileCommandGetsThePathAsOneArgument) {
    const std::string scratch = tmp / "cwd";
    MakeDirs(scratch);
    const testing::CommandRecorder recorder(tmp);
    shredder.FileDirUseInt = false;
    shredder.ExtFileExe = recorder.Template();
    const std::string file = tmp / "a; touch pwned $(touch pwned2) `touch pwned3` 'q' \"qq\"";
    WriteFilled(file, 100, 'f');
    chmod(file.c_str(), 0444);
    {
        testing::CurrentDirGuard inScratch(scratch);
        EXPECT_EQ(Shred(file), soDone);
    }
    EXPECT_EQ(recorder.Lines(1), std::vector<std::string>{file});
    EXPECT_EQ(ReadFileBytes(file), Bytes(100, 'f'));
    EXPECT_NE(StatOf(file).st_mode & S_IWUSR, 0u);
    EXPECT_TRUE(testing::ListNames(scratch).empty());
}

// A file command that cannot be started has done nothing to the file: a failure, the file whole.
TEST_F(ShredItemTest, FileCommandThatCannotStartIsAFailure) {
    const std::string file = tmp / "file";
    WriteFilled(file, 100, 'f');
    std::vector<std::string> programs = testing::ProgramsThatCannotStart(tmp);
    programs.push_back("vantor-no-such-program");  // looked up in PATH
    shredder.FileDirUseInt = false;
    for (const std::string& program : programs) {
        shredder.ExtFileExe = program + " %s";
        EXPECT_EQ(Shred(file), soFailed) << program;
        EXPECT_EQ(ReadFileBytes(file), Bytes(100, 'f')) << program;
    }
}

// A template that cannot be formatted reaches the caller as an error, with nothing touched.
TEST_F(ShredItemTest, MalformedTemplateIsRaised) {
    const std::string file = tmp / "file";
    WriteFilled(file, 100, 'f');
    const std::string folder = tmp / "folder";
    MakeDirs(folder);
    WriteFilled(folder + "/inner", 100, 'f');

    struct Case {
        std::string item;
        const char* fileTemplate;
        const char* dirTemplate;
        bool filesThenDir;
    };
    const Case cases[] = {
        {file, "true %d", "", false},             // another placeholder
        {file, "true \"%s", "", false},           // an unterminated quote
        {folder, "true %s", "true %s %s", false}, // two paths for the whole tree
        {folder, "true %x", "true %s", true},     // stops at the first file
        {folder, "true %s", "true %s %s", true},  // reached at the folders, after the files
    };
    shredder.FileDirUseInt = false;
    for (const Case& c : cases) {
        shredder.ExtFileExe = c.fileTemplate;
        shredder.ExtDirExe = c.dirTemplate;
        shredder.ExtShredFilesThenDir = c.filesThenDir;
        EXPECT_THROW(Shred(c.item), CommandTemplateError) << c.fileTemplate << " / " << c.dirTemplate;
    }
    EXPECT_EQ(ReadFileBytes(file), Bytes(100, 'f'));
    EXPECT_EQ(ReadFileBytes(folder + "/inner"), Bytes(100, 'f'));
}

}  // namespace
}  // namespace vantor
