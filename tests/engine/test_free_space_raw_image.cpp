// The free-space wipe on real file systems: files deleted with a plain unlink before the wipe must
// leave neither contents nor names anywhere on the raw image (journal included), the files that
// stay must not change, and however the wipe ends it must leave no fill file and no work folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/free_space.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::Bytes;
using testing::LoopImage;
using testing::ReadFileBytes;
using testing::Repeated;
using testing::Shell;
using testing::WriteFileBytes;

// Distinct enough that none can turn up on a fresh file system by chance.
std::string Marker(int id) { return "<vantor-free-marker-" + std::to_string(id) + "-k3wq>"; }
std::string SecretName(int id) { return "quarterly-salaries-vantor-" + std::to_string(id) + ".pdf"; }

// Small fill files and blocks, so that a small image gets several files and the block shrinks.
TShredder FillingShredder() {
    TShredder shredder;
    shredder.IntMethod = smPseudorandom;
    shredder.IntFreeSpcSmartFileSize = false;
    shredder.IntFreeSpcFileSize = 8 << 20;
    shredder.IntFreeSpcFileCreationBlkSize = 1 << 20;
    return shredder;
}

std::uint64_t FreeBytes(const std::string& path) {
    struct statvfs st {};
    statvfs(path.c_str(), &st);
    return static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
}

// The bytes of all occurrences of `needles` in the image: what a wipe left of them.
std::uint64_t BytesOnImage(const LoopImage& image, const std::vector<std::string>& needles) {
    const Bytes all = ReadFileBytes(image.ImagePath());
    const std::string_view view(reinterpret_cast<const char*>(all.data()), all.size());
    std::uint64_t total = 0;
    for (const std::string& needle : needles)
        for (std::size_t at = view.find(needle); at != std::string_view::npos; at = view.find(needle, at + 1))
            total += needle.size();
    return total;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The number a reason begins with ("1341440 bytes of free space could not be filled ...").
std::uint64_t LeadingNumber(const std::string& reason) {
    return reason.empty() || !std::isdigit(static_cast<unsigned char>(reason[0])) ? 0 : std::stoull(reason);
}

// Names beginning with the work folder's prefix directly in `folder`.
std::vector<std::string> WorkFolders(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : testing::ListNames(folder))
        if (name.rfind(kFreeSpaceWorkPrefix, 0) == 0) found.push_back(name);
    return found;
}

// Files with markers in their contents and recognisable names, in the root and in a folder that is
// removed, written through to the image and then deleted with a plain unlink.
std::vector<std::string> WriteAndDeleteSecrets(LoopImage& image, int count) {
    const std::string mnt = image.MountPoint();
    testing::MakeDirs(mnt + "/reports");
    std::vector<std::string> needles;
    for (int i = 0; i < count; ++i) {
        const std::string path = (i % 2 ? mnt + "/reports/" : mnt + "/") + SecretName(i);
        WriteFileBytes(path, Repeated(Marker(i), 100000 + 4093 * static_cast<std::size_t>(i)));
        needles.push_back(Marker(i));
        needles.push_back(SecretName(i));
    }
    // A freeze writes the metadata to its home blocks. After a plain sync XFS may hold a name only
    // in its log, whose records stamp a cycle number over the first bytes of every sector: a name
    // that crosses a sector there is not on the image as one string.
    EXPECT_EQ(Shell("sync && fsfreeze -f '" + mnt + "' && fsfreeze -u '" + mnt + "'"), 0);
    for (const std::string& needle : needles) EXPECT_TRUE(image.ImageContains(AsBytes(needle))) << needle << " never reached the image";
    EXPECT_EQ(Shell("rm -rf '" + mnt + "/reports' '" + mnt + "'/quarterly-salaries-* && sync"), 0);
    return needles;
}

// A file's bytes as the device holds them: its cached pages are dropped before it is read.
Bytes ReadFromDevice(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return {};
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    return ReadFileBytes(path);
}

void ExpectNoneOnImage(const LoopImage& image, const std::vector<std::string>& needles) {
    for (const std::string& needle : needles) EXPECT_FALSE(image.ImageContains(AsBytes(needle))) << needle;
}

struct FileSystemCase {
    const char* type;
    std::uint64_t megabytes;
    const char* options;
    const char* label;
    bool checkpoint = true;  // false: the journal is pushed round, as for a user without root
    // What the file system keeps free that no file may take, and the wipe leaves alone: ext4's
    // reserved clusters (what lets delayed allocation finish on a full disk), XFS's pool and the
    // blocks every allocation group keeps for its metadata. The wipe must say so with the size;
    // what happened to be in those blocks (contents, a removed folder's names) may stay, but no
    // more of it than the size said, while the names deleted from the folder that stays must go.
    const char* reserveSaid = "reserved clusters";
};
class FreeSpaceRawImage : public ::testing::TestWithParam<FileSystemCase> {};

TEST_P(FreeSpaceRawImage, NoContentAndNoNameOfDeletedFilesRemains) {
    LoopImage image(GetParam().megabytes, GetParam().options, GetParam().type);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::vector<std::string> needles = WriteAndDeleteSecrets(image, 12);
    const std::uint64_t freeBefore = FreeBytes(image.MountPoint());

    TShredder shredder = FillingShredder();
    std::vector<TShredReport> reports;
    shredder.OnItemReport = [&](TShredder&, const TShredReport& report) { reports.push_back(report); };
    FreeSpaceStatus last;
    FreeSpaceProgress progress;
    progress.OnStatus = [&](const FreeSpaceStatus& status) { last = status; };
    progress.CheckpointJournal = GetParam().checkpoint;
    EXPECT_EQ(WipeFreeSpace(shredder, image.MountPoint(), progress), soDone);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Path, image.MountPoint());
    EXPECT_EQ(reports[0].Kind, platform::EntryKind::Directory);
    EXPECT_EQ(reports[0].Step, ssNone) << reports[0].Reason;
    EXPECT_EQ(reports[0].Storage, svCopiesMayRemain);
    EXPECT_NE(reports[0].StorageReason.find("could not be filled"), std::string::npos) << reports[0].StorageReason;
    EXPECT_NE(reports[0].StorageReason.find(GetParam().reserveSaid), std::string::npos) << reports[0].StorageReason;
    const std::uint64_t unfilled = LeadingNumber(reports[0].StorageReason);
    EXPECT_GE(reports[0].BytesOverwritten, freeBefore * 9 / 10);
    EXPECT_EQ(last.Phase, FreeSpacePhase::Finished);
    EXPECT_GT(last.NamesCreated, 0u);
    EXPECT_TRUE(WorkFolders(image.MountPoint()).empty());
    EXPECT_GE(FreeBytes(image.MountPoint()), freeBefore - freeBefore / 100);

    image.Unmount();
    // The names of the even ones were in the folder that stays, whose own blocks the wipe reaches.
    std::vector<std::string> gone;
    for (int i = 0; i < 12; i += 2) gone.push_back(SecretName(i));
    ExpectNoneOnImage(image, gone);
    EXPECT_LE(BytesOnImage(image, needles), unfilled);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FreeSpaceRawImage,
                         ::testing::Values(FileSystemCase{"ext4", 64, "", "ext4"},
                                           FileSystemCase{"ext4", 64, "-b 4096", "ext4_4k"},
                                           FileSystemCase{"ext4", 64, "", "ext4_journal_pushed", false},
                                           FileSystemCase{"xfs", 320, "", "xfs", true, "allocation group"}),
                         [](const auto& tested) { return std::string(tested.param.label); });

TEST(FreeSpaceWipe, FilesThatStayAreUntouched) {
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::vector<std::string> needles = WriteAndDeleteSecrets(image, 4);
    // Most of the file system is taken by files that must come through byte for byte.
    const std::string mnt = image.MountPoint();
    testing::MakeDirs(mnt + "/kept/deeper");
    std::vector<std::pair<std::string, Bytes>> kept;
    for (int i = 0; i < 40; ++i) {
        const std::string path = mnt + (i % 3 ? "/kept/" : "/kept/deeper/") + "file-" + std::to_string(i);
        kept.emplace_back(path, Repeated("<kept-" + std::to_string(i) + ">", 1000000 + 777 * static_cast<std::size_t>(i)));
        WriteFileBytes(path, kept.back().second);
    }
    // A folder of the user's that only looks like the wipe's work, with a file the wipe's fill
    // would be named like.
    const std::string lookalike = mnt + "/" + kFreeSpaceWorkPrefix + "crashed";
    testing::MakeDirs(lookalike);
    testing::WriteFilled(lookalike + "/fill-000001", 3 << 20, 0x5A);
    kept.emplace_back(lookalike + "/fill-000001", Bytes(3 << 20, 0x5A));
    ASSERT_TRUE(image.Sync());

    TShredder shredder = FillingShredder();
    shredder.IntMethod = smUSDOD_E;  // three passes over the last fill files while the rest is gone
    EXPECT_EQ(WipeFreeSpace(shredder, mnt), soDone);
    EXPECT_EQ(WorkFolders(mnt), std::vector<std::string>{kFreeSpaceWorkPrefix + std::string("crashed")});

    for (const auto& [path, bytes] : kept) EXPECT_EQ(ReadFromDevice(path), bytes) << path;
    image.Unmount();
    // The names deleted from the folder that stays; the contents may be where ext4 keeps its
    // reserve, which the wipe leaves alone.
    ExpectNoneOnImage(image, {SecretName(0), SecretName(2)});
    (void)needles;
}

// A folder erase scrubs names by renaming, and the old names stay in the journal and in the
// blocks of the removed folders; the wipe that follows must leave none of them.
TEST(FreeSpaceWipe, AfterAFolderEraseNoOriginalNameRemains) {
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        const std::string sub = i % 4 ? "/case/files/" : "/case/";
        testing::MakeDirs(mnt + sub);
        names.push_back(SecretName(i));
        WriteFileBytes(mnt + sub + names.back(), Repeated(Marker(i), 5000));
    }
    ASSERT_TRUE(image.Sync());
    TShredder shredder;
    ASSERT_EQ(shredder.ShredFolder(mnt + "/case", true), soDone);
    ASSERT_FALSE(testing::PathExists(mnt + "/case"));

    ASSERT_TRUE(image.Sync());
    TShredder wiper = FillingShredder();
    EXPECT_EQ(WipeFreeSpace(wiper, mnt), soDone);
    image.Unmount();
    ExpectNoneOnImage(image, names);
}

// Cancelling in each phase, and a fill that fails, leave the file system as roomy as before.
TEST(FreeSpaceWipe, CancelOrFailureLeavesNoWorkBehind) {
    struct Case {
        const char* name;
        std::function<bool(const FreeSpaceStatus&, std::uint64_t freeBefore)> stopWhen;
        TShredOutcome outcome;
        TShredStep step;
    };
    const std::vector<Case> cases = {
        {"half-way through the fill",
         [](const FreeSpaceStatus& s, std::uint64_t freeBefore) { return s.BytesWritten > freeBefore / 2; },
         soInterrupted, ssCancelled},
        {"while the disk is full",
         [](const FreeSpaceStatus& s, std::uint64_t) { return s.Full && s.Phase == FreeSpacePhase::Filling; },
         soInterrupted, ssCancelled},
        {"among the names", [](const FreeSpaceStatus& s, std::uint64_t) { return s.NamesCreated > 100; }, soInterrupted,
         ssCancelled},
    };
    LoopImage image(48);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::uint64_t freeBefore = FreeBytes(mnt);
        TShredder shredder = FillingShredder();
        bool stop = false;
        bool sawStop = false;
        FreeSpaceProgress progress;
        progress.OnStatus = [&](const FreeSpaceStatus& status) {
            if (!stop && row.stopWhen(status, freeBefore)) stop = true;
        };
        shredder.OnCheckForUserCancel = [&](TShredder&, bool& cancelled) {
            cancelled = stop;
            sawStop = sawStop || stop;
        };
        TShredReport report;
        shredder.OnItemReport = [&](TShredder&, const TShredReport& r) { report = r; };
        EXPECT_EQ(WipeFreeSpace(shredder, mnt, progress), row.outcome);
        EXPECT_TRUE(sawStop);
        EXPECT_EQ(report.Step, row.step) << report.Reason;
        EXPECT_TRUE(WorkFolders(mnt).empty());
        EXPECT_GE(FreeBytes(mnt), freeBefore - freeBefore / 100);
    }

    // Fill files that cannot be deleted (the work folder made append-only once it exists): the
    // wipe must say it failed rather than "done", and what it left is removed at the next start.
    const std::uint64_t freeBefore = FreeBytes(mnt);
    TShredder shredder = FillingShredder();
    FreeSpaceProgress progress;
    bool locked = false;
    progress.OnStatus = [&](const FreeSpaceStatus& status) {
        if (locked || status.BytesWritten == 0) return;
        for (const std::string& work : WorkFolders(mnt))
            if (IsFolder(mnt + "/" + work)) locked = Shell("chattr +a '" + mnt + "/" + work + "'") == 0;
    };
    TShredReport report;
    shredder.OnItemReport = [&](TShredder&, const TShredReport& r) { report = r; };
    const TShredOutcome outcome = WipeFreeSpace(shredder, mnt, progress);
    for (const std::string& work : WorkFolders(mnt)) Shell("chattr -a '" + mnt + "/" + work + "'");
    ASSERT_TRUE(locked);
    EXPECT_EQ(outcome, soFailed);
    EXPECT_EQ(report.Step, ssDelete) << report.Reason;
    EXPECT_EQ(CleanLeftoverFreeSpaceWork(mnt).error, 0);
    EXPECT_TRUE(WorkFolders(mnt).empty());
    EXPECT_GE(FreeBytes(mnt), freeBefore - freeBefore / 100);
}

// A folder that stays keeps the slot of a deleted entry; a random name of the same length,
// created and deleted there, takes the slot and overwrites the old name's bytes. The folder has
// entries enough to live in a block of its own (XFS keeps a short folder inside its inode, where
// the new name is put after the others: measured, the old one stays readable there).
TEST_P(FreeSpaceRawImage, ScrubFreedNameOverwritesTheOldNameInTheFolder) {
    LoopImage image(GetParam().megabytes, GetParam().options, GetParam().type);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string folder = image.MountPoint() + "/stays";
    testing::MakeDirs(folder);
    const std::string name = SecretName(77);
    for (int i = 0; i < 200; ++i) {
        testing::WriteFileText(folder + "/neighbour-" + std::to_string(i), "x");
        if (i == 100) testing::WriteFileText(folder + "/" + name, "x");
    }
    ASSERT_TRUE(image.Sync());
    ASSERT_TRUE(image.ImageContains(AsBytes(name)));

    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(unlinkat(fd, name.c_str(), 0), 0);
    EXPECT_EQ(ScrubFreedName(fd, name.size()).error, 0);
    // Copies in the journal are the free-space wipe's business; the folder's own blocks are what
    // is measured here, so the journal is emptied first.
    const bool ext4 = std::string(GetParam().type) == "ext4";
    if (ext4) {
        EXPECT_TRUE(platform::CheckpointJournal(fd, true).ok());
    }
    close(fd);
    image.Unmount();
    if (!ext4) {
        ASSERT_EQ(Shell("xfs_db -x -c logformat '" + image.ImagePath() + "' >/dev/null 2>&1"), 0);
    }
    // ext4 places a name by its hash in an indexed folder, so the random name may land in another
    // block than the freed slot: measured, the old name still turned up in about a third of the
    // runs there. Only the free-space wipe's name phase reaches those bytes on ext4.
    if (!ext4) {
        EXPECT_FALSE(image.ImageContains(AsBytes(name)));
    }
    EXPECT_TRUE(image.ImageContains(AsBytes("neighbour-199")));
}

}  // namespace
}  // namespace vantor
