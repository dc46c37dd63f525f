// The public entry for single items: protective attributes, what each kind of entry gets, and
// the external file command.

#include <sys/stat.h>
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
