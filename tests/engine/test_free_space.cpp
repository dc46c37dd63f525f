// The parts of the free-space wipe that need no file system of their own: what the clean-up of a
// killed wipe removes and what it never touches, the external command, and bad input.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/free_space.h"
#include "engine/free_space_run.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::ListNames;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileText;

const std::string kPrefix = kFreeSpaceWorkPrefix;

// Every entry under `folder` with its kind and contents, for telling that nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> found;
    for (const std::string& name : ListNames(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            found[name + "/"] = "folder " + std::to_string(st.st_mode & 07777);
            for (const auto& [inner, what] : Snapshot(path)) found[name + "/" + inner] = what;
        } else {
            const testing::Bytes bytes = S_ISREG(st.st_mode) ? ReadFileBytes(path) : testing::Bytes{};
            found[name] = std::to_string(st.st_mode) + ":" + std::string(bytes.begin(), bytes.end());
        }
    }
    return found;
}

// Work of a wipe in `folder`, made the way the wipe makes it (the marker, the work folder with
// fill and name files, further names of the marker beside it), by a child process that is then
// killed: what a wipe killed in its name phase leaves.
void LeaveKilledWork(const std::string& folder, int names) {
    const pid_t child = fork();
    if (child == 0) {
        platform::Folder parent;
        if (!platform::OpenFolderPath(folder, parent).ok()) _exit(1);
        auto* area = new free_space::WorkArea(parent);  // never destroyed: the process dies
        area->Create();
        platform::File fill;
        if (!platform::CreateFileIn(area->Folder(), "fill-000001", fill).ok()) _exit(1);
        std::size_t written = 0;
        (void)fill.WriteAt(0, "fill", 4, written);
        for (int i = 0; i < names; ++i) (void)platform::CreateEmptyFileIn(area->Folder(), free_space::RandomName(200));
        (void)area->AddParentName(kPrefix + free_space::RandomName(40));
        (void)area->AddParentName(kPrefix + free_space::RandomName(100));
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Only what a marker proves to be a wipe's, and only of a wipe that is no longer alive, is
// removed; whatever else shares the name's beginning is left exactly as it was.
TEST(CleanLeftoverFreeSpaceWork, RemovesOnlyKilledWorkThatItsMarkerProves) {
    TempDir dir;
    TempDir outside;
    WriteFileText(outside / "precious", "keep me");
    // The user's own things named like the wipe's work.
    struct Lookalike {
        std::string name;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Lookalike> lookalikes = {
        {"my-notes", [](const std::string& p) {
             MakeDirs(p);
             for (int i = 0; i < 3; ++i) WriteFileText(p + "/note-" + std::to_string(i), "note");
         }},
        {"archive", [](const std::string& p) {
             MakeDirs(p + "/2019");
             WriteFileText(p + "/fill-000001", "not a fill file");
             WriteFileText(p + "/2019/ledger", "ledger");
         }},
        {"empty", [](const std::string& p) {
             MakeDirs(p);
             chmod(p.c_str(), 0700);
         }},
        {"file", [](const std::string& p) { WriteFileText(p, "mine"); }},
        {"private", [](const std::string& p) {
             // What a marker holds, but in a file no wipe made, naming an empty folder as a wipe
             // killed before it marked its folder would leave.
             WriteFileText(p, "vantor free-space work\nid x\ninode 1\nfolder " + kPrefix + "empty\n");
             chmod(p.c_str(), 0600);
         }},
        {"link", [&](const std::string& p) { ASSERT_EQ(symlink(outside.Path().c_str(), p.c_str()), 0); }},
        {"own-marker", [](const std::string& p) {
             // A marker in every respect (the user's own, mode 0600, naming its own inode) that
             // names a folder of the user's files, with the work folder's mode but without the
             // marker's link inside: nothing proves the folder the wipe's, so neither goes.
             WriteFileText(p, "");
             chmod(p.c_str(), 0600);
             const std::string folder = kPrefix + "own-files";
             WriteFileText(p, "vantor free-space work\nid 0123456789abcdef\nprocess 1\nstarted 0\ninode " +
                                  std::to_string(testing::StatOf(p).st_ino) + "\nfolder " + folder + "\n");
             const std::string work = p.substr(0, p.rfind('/') + 1) + folder;
             MakeDirs(work);
             chmod(work.c_str(), 0700);
             for (const char* name : {"fill-000001", "tax return 2025.pdf"}) WriteFileText(work + "/" + name, name);
         }},
    };
    for (const Lookalike& lookalike : lookalikes) lookalike.make(dir / (kPrefix + lookalike.name));
    MakeDirs(dir / ".vantor-settings");
    const auto before = Snapshot(dir.Path());

    // Two killed wipes, one with more names than one listing batch takes.
    LeaveKilledWork(dir.Path(), 3000);
    LeaveKilledWork(dir.Path(), 2);
    // And a live one, whose lock the clean-up must respect.
    platform::Folder parent;
    ASSERT_TRUE(platform::OpenFolderPath(dir.Path(), parent).ok());
    auto live = std::make_unique<free_space::WorkArea>(parent);
    live->Create();
    ASSERT_TRUE(platform::CreateEmptyFileIn(live->Folder(), "fill-000001").ok());
    const auto withLive = [&] {
        std::map<std::string, std::string> all = Snapshot(dir.Path());
        for (const auto& [name, what] : before) all.erase(name);
        return all;
    };
    ASSERT_GT(withLive().size(), 6u);

    int removed = 0;
    EXPECT_EQ(CleanLeftoverFreeSpaceWork(dir.Path(), &removed).error, 0);
    EXPECT_EQ(removed, 2);
    // What stays beyond the user's own is the live wipe's marker, work folder and its file.
    const auto left = withLive();
    EXPECT_EQ(left.size(), 4u);  // marker, folder, its marker link, its fill file
    for (const auto& [name, what] : before) {
        ASSERT_TRUE(Snapshot(dir.Path()).count(name)) << name;
        EXPECT_EQ(Snapshot(dir.Path()).at(name), what) << name;
    }
    EXPECT_EQ(ListNames(outside.Path()), std::vector<std::string>{"precious"});

    // Once the live wipe is gone (it removes its own), nothing of the wipe's stays.
    EXPECT_EQ(live->Remove().error, 0);
    live.reset();
    EXPECT_EQ(Snapshot(dir.Path()), before);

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
        // Nothing is known of what an outside program reached: never "in place", never unexplained.
        EXPECT_EQ(report.Storage, svUnknown);
        EXPECT_FALSE(report.StorageReason.empty());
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
        EXPECT_EQ(report.Storage, svUnknown);
        EXPECT_FALSE(report.StorageReason.empty());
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
