// The parts of the free-space wipe that need no file system of their own: what the clean-up of a
// crashed wipe removes and what it never touches, the external command, and bad input.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/free_space.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::ListNames;
using testing::MakeDirs;
using testing::PathExists;
using testing::TempDir;
using testing::WriteFileText;

const std::string kPrefix = kFreeSpaceWorkPrefix;

TEST(CleanLeftoverFreeSpaceWork, RemovesOnlyRealWorkFoldersOfPlainFiles) {
    TempDir dir;
    TempDir outside;
    // Two crashed wipes, one with thousands of names (more than one listing batch).
    MakeDirs(dir / (kPrefix + "a"));
    for (int i = 0; i < 3000; ++i) WriteFileText(dir / (kPrefix + "a/name-" + std::to_string(i)), "");
    MakeDirs(dir / (kPrefix + "b"));
    WriteFileText(dir / (kPrefix + "b/fill-000001"), "fill");
    // Things that only look like one: a link to a folder elsewhere, a plain file, a work folder
    // with a folder inside, and the user's own hidden folder.
    WriteFileText(outside / "precious", "keep me");
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir / (kPrefix + "link")).c_str()), 0);
    WriteFileText(dir / (kPrefix + "file"), "mine");
    MakeDirs(dir / (kPrefix + "nested/inner"));
    WriteFileText(dir / (kPrefix + "nested/fill-000001"), "fill");
    MakeDirs(dir / ".vantor-settings");

    int removed = 0;
    EXPECT_EQ(CleanLeftoverFreeSpaceWork(dir.Path(), &removed).error, EEXIST);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(ListNames(dir.Path()), (std::vector<std::string>{kPrefix + "file", kPrefix + "link",
                                                                kPrefix + "nested", ".vantor-settings"}));
    EXPECT_EQ(ListNames(outside.Path()), std::vector<std::string>{"precious"});
    EXPECT_TRUE(PathExists(dir / (kPrefix + "nested/inner")));

    // Nothing left to do is not an error.
    TempDir clean;
    EXPECT_EQ(CleanLeftoverFreeSpaceWork(clean.Path(), &removed).error, 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(CleanLeftoverFreeSpaceWork(clean / "missing").error, ENOENT);
}

TEST(WipeFreeSpace, ExternalCommandGetsTheFolderAndItsStatusCounts) {
    TempDir dir;
    struct Case {
        std::string command;
        TShredOutcome outcome;
        TShredStep step;
    };
    const std::vector<Case> cases = {
        {"touch %s/ran", soDone, ssNone},
        {"false %s", soFailed, ssCommand},
        {"vantor-no-such-program-q7 %s", soFailed, ssCommand},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.command);
        TShredder shredder;
        shredder.FreeUseInt = false;
        shredder.ExtFreeSpaceExe = row.command;
        TShredReport report;
        shredder.OnItemReport = [&](TShredder&, const TShredReport& r) { report = r; };
        EXPECT_EQ(WipeFreeSpace(shredder, dir.Path()), row.outcome);
        EXPECT_EQ(report.Step, row.step) << report.Reason;
        EXPECT_EQ(report.Path, dir.Path());
    }
    EXPECT_TRUE(PathExists(dir / "ran"));
    EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"ran"});
}

TEST(WipeFreeSpace, BadInputIsReportedAndTouchesNothing) {
    TempDir dir;
    WriteFileText(dir / "file", "x");
    struct Case {
        std::string folder;
        TShredStep step;
        int error;
    };
    const std::vector<Case> cases = {
        {"", ssBadInput, 0},
        {dir / "missing", ssOpen, ENOENT},
        {dir / "file", ssOpen, ENOTDIR},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.folder);
        TShredder shredder;
        TShredReport report;
        shredder.OnItemReport = [&](TShredder&, const TShredReport& r) { report = r; };
        EXPECT_EQ(WipeFreeSpace(shredder, row.folder), soFailed);
        EXPECT_EQ(report.Step, row.step) << report.Reason;
        EXPECT_EQ(report.Error, row.error);
    }
}

TEST(FreeSpaceNameBound, FollowsTheJournalAndNeverExceedsTheFreeInodes) {
    // 64 MiB of journal for a 2 GiB ext4, in 4 KiB blocks.
    EXPECT_EQ(FreeSpaceNameBound(2ull << 30, 4096, 0), 16384u);
    EXPECT_EQ(FreeSpaceNameBound(2ull << 30, 4096, 5000), 5000u);
    EXPECT_EQ(FreeSpaceNameBound(8ull << 20, 1024, 0), 4096u);
    EXPECT_GE(FreeSpaceJournalBytes(1ull << 40), FreeSpaceJournalBytes(2ull << 30));
}

}  // namespace
}  // namespace vantor
