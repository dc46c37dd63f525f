// The free-space wipe on real file systems against things that are not its own: the user's
// entries named like its work, and other programs that need the disk back once the fill is done.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/free_space.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::LoopImage;
using testing::MakeDirs;
using testing::WriteFileText;

const std::string kPrefix = kFreeSpaceWorkPrefix;

std::uint64_t FreeBytes(const std::string& path) {
    struct statvfs st {};
    statvfs(path.c_str(), &st);
    return static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
}

// Every entry under `folder` with its kind and contents.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> found;
    for (const std::string& name : testing::ListNames(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            found[name + "/"] = std::to_string(st.st_mode);
            for (const auto& [inner, what] : Snapshot(path)) found[name + "/" + inner] = what;
        } else {
            const testing::Bytes bytes = S_ISREG(st.st_mode) ? testing::ReadFileBytes(path) : testing::Bytes{};
            found[name] = std::to_string(st.st_mode) + ":" + std::string(bytes.begin(), bytes.end());
        }
    }
    return found;
}

TShredder SmallFillShredder(TShredMethod method) {
    TShredder shredder;
    shredder.IntMethod = method;
    shredder.IntFreeSpcSmartFileSize = false;
    shredder.IntFreeSpcFileSize = 8 << 20;
    return shredder;
}

// The user's entries that only carry the work's prefix (a folder with files and a subfolder, an
// empty one, a plain file, a link to a folder elsewhere, a file holding what a marker holds but
// not made by a wipe) neither stop a root wipe nor lose a byte, on ext4 and XFS.
TEST(FreeSpaceAttacks, EntriesNamedLikeTheWorkAreLeftAloneAndDoNotStopTheWipe) {
    for (const char* type : {"ext4", "xfs"}) {
        SCOPED_TRACE(type);
        LoopImage image(std::string(type) == "xfs" ? 320 : 48, "", type);
        VANTOR_REQUIRE_LOOP_IMAGE(image);
        const std::string mnt = image.MountPoint();
        MakeDirs(mnt + "/" + kPrefix + "my-notes");
        for (int i = 0; i < 3; ++i) WriteFileText(mnt + "/" + kPrefix + "my-notes/note-" + std::to_string(i), "note");
        MakeDirs(mnt + "/" + kPrefix + "archive/2019");
        WriteFileText(mnt + "/" + kPrefix + "archive/fill-000001", "a user's file");
        WriteFileText(mnt + "/" + kPrefix + "archive/2019/ledger", "ledger");
        MakeDirs(mnt + "/" + kPrefix + "empty");
        chmod((mnt + "/" + kPrefix + "empty").c_str(), 0700);
        WriteFileText(mnt + "/" + kPrefix + "file", "mine");
        MakeDirs(mnt + "/elsewhere");
        WriteFileText(mnt + "/elsewhere/precious", "keep me");
        ASSERT_EQ(symlink("elsewhere", (mnt + "/" + kPrefix + "link").c_str()), 0);
        const std::string forged = mnt + "/" + kPrefix + "forged";
        WriteFileText(forged, "vantor free-space work\nid 0123\nfolder " + kPrefix + "empty\n");
        chmod(forged.c_str(), 0600);
        const auto before = Snapshot(mnt);

        TShredder shredder = SmallFillShredder(smZeros);
        TShredReport report;
        shredder.OnItemReport = [&](TShredder&, const TShredReport& r) { report = r; };
        EXPECT_EQ(WipeFreeSpace(shredder, mnt), soDone) << report.Reason;
        EXPECT_EQ(Snapshot(mnt), before);
        int removed = -1;
        EXPECT_EQ(CleanLeftoverFreeSpaceWork(mnt, &removed).error, 0);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(Snapshot(mnt), before);
    }
}

// Other programs get the disk back before the name phase: by the time the first name is made,
// every fill file is gone (a wipe that kept one until the end would keep the disk full through
// the names and the journal rounds). One pass, and several, where the last files get their later
// passes after the others are deleted.
TEST(FreeSpaceAttacks, TheFillIsGivenBackBeforeTheNamePhaseBegins) {
    for (const TShredMethod method : {smZeros, smUSDOD_E}) {
        SCOPED_TRACE(ShredMethodTitle(method));
        LoopImage image(64);
        VANTOR_REQUIRE_LOOP_IMAGE(image);
        const std::string mnt = image.MountPoint();
        const std::uint64_t freeBefore = FreeBytes(mnt);
        TShredder shredder = SmallFillShredder(method);
        bool sawFull = false;
        std::uint64_t freeAtNames = 0;
        FreeSpaceProgress progress;
        progress.OnStatus = [&](const FreeSpaceStatus& status) {
            sawFull = sawFull || status.Full;
            if (status.Phase == FreeSpacePhase::Names && freeAtNames == 0) freeAtNames = FreeBytes(mnt);
        };
        EXPECT_EQ(WipeFreeSpace(shredder, mnt, progress), soDone);
        EXPECT_TRUE(sawFull);
        ASSERT_GT(freeAtNames, 0u) << "the name phase was never told";
        // The work folder and its marker take a few blocks; the fill took nearly all.
        EXPECT_GE(freeAtNames, freeBefore - freeBefore / 100);
    }
}

}  // namespace
}  // namespace vantor
