// The name phase of the free-space wipe: what deleted names left in the folder given's own blocks,
// in freed inodes and directory blocks, and in the journal is overwritten with random long names.
// Also the single freed name of a folder that stays (ScrubFreedName), for the erase.

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/free_space_run.h"

namespace vantor::free_space {

namespace {

using platform::Status;

// The names of the name phase: as long as a name may be, so that each fills its share of a
// directory block.
constexpr std::size_t kLongNameLength = 255;
// Where the journal is to be pushed round, the folder is synced after every so many names, so that
// their directory blocks and inodes pass through the journal in transactions of a useful size.
// Where it can be checkpointed, one sync at the end does: the checkpoint writes every logged
// block home, and a sync every 64 names took half the name phase (a journal commit and a flush
// of the device each).
constexpr std::uint64_t kNamesPerSync = 64;
// The journal is then pushed round by changing the mode of this many of the names at once and
// syncing: every round logs each of their inode-table blocks again (on ext4 a whole block for
// every 16 inodes of 256 bytes; XFS logs the inode cores, of about the same size). A sync per
// name, measured on ext4, took a flush of the device each (about 10 ms on a loop device) for
// 4.5 logged blocks per name; a round moves about 1 MiB per flush.
constexpr std::size_t kTouchNames = 4096;
constexpr std::uint64_t kLoggedBytesPerTouch = 256;
// The old copies are gone once the journal has wrapped once; it is pushed round twice, since its
// size is estimated and what it already held is not known.
constexpr std::uint64_t kJournalMargin = 2;
// The folder given keeps the names deleted from it in its own blocks: XFS leaves them in the free
// regions of a directory block and past the end of a folder kept inside its inode (ext4 zeroes a
// deleted entry). Further names of the wipe's marker, of these lengths, fill those regions, the
// longest first, each length until the folder would grow; what stays unfilled is shorter than the
// entry of the shortest name.
constexpr std::size_t kSlackNameLengths[] = {255, 128, 64, 32, 20};
constexpr std::size_t kMaxSlackNames = 4096;

}  // namespace

void FillFolderSlack(WipeRun& run, WorkArea& area) {
    run.EnterPhase(FreeSpacePhase::Names);
    platform::EntryInfo before;
    StopOn(platform::StatOf(run.parent.Descriptor(), before), ssSize, "cannot read the folder's size");
    // A folder inside its inode grows by every name, and only leaves it for a block of its own.
    const auto grown = [&](std::uint64_t size) {
        return before.size < run.fsBlock ? size >= run.fsBlock : size > before.size;
    };
    const std::size_t prefix = std::strlen(kFreeSpaceWorkPrefix);
    std::uint64_t last = before.size;
    std::size_t made = 0;
    for (const std::size_t length : kSlackNameLengths) {
        while (made < kMaxSlackNames) {
            run.Tick();
            const Status created = area.AddParentName(kFreeSpaceWorkPrefix + RandomName(length - prefix));
            if (created.error == EEXIST) continue;
            // A full file system or folder, or a marker with all the names it may have, ends the
            // filling, not the wipe.
            if (created.error == ENOSPC || created.error == EDQUOT || created.error == EMLINK) return;
            StopOn(created, ssWrite, "cannot create a name");
            ++made;
            platform::EntryInfo now;
            StopOn(platform::StatOf(run.parent.Descriptor(), now), ssSize, "cannot read the folder's size");
            // A small folder whose size does not follow its names (some file systems report none
            // for a folder) cannot show when it is full: nothing is filled by it.
            if (before.size < run.fsBlock && now.size == last) return;
            if (!grown(now.size)) {
                last = now.size;
                continue;
            }
            // Removed again, the folder is back at `last`.
            StopOn(area.RemoveLastParentName(), ssDelete, "cannot remove a name");
            break;
        }
    }
    StopOn(platform::SyncFolderHandle(run.parent), ssSync, "cannot sync the folder");
}

bool WriteNames(WipeRun& run, const platform::Folder& work, std::uint64_t journalBytes) {
    run.EnterPhase(FreeSpacePhase::Names);
    FreeSpaceStatus& status = run.status;
    std::vector<std::string> touched;
    const bool canCheckpoint = run.progress.CheckpointJournal && platform::CanCheckpointJournal(work.Descriptor()).ok();
    while (status.NamesCreated < status.NamesBound) {
        run.Tick();
        std::string name = RandomName(kLongNameLength);
        const Status created = platform::CreateEmptyFileIn(work, name);
        if (created.error == EEXIST) continue;
        if (created.error == ENOSPC || created.error == EDQUOT) {
            run.NoteFull();
            break;
        }
        StopOn(created, ssWrite, "cannot create a name");
        if (touched.size() < kTouchNames) touched.push_back(std::move(name));
        if (++status.NamesCreated % kNamesPerSync == 0 && !canCheckpoint)
            StopOn(platform::SyncFolderHandle(work), ssSync, "cannot sync the work folder");
    }
    StopOn(platform::SyncFolderHandle(work), ssSync, "cannot sync the work folder");
    // Running out of inodes is the file system being full as well; the rounds need none.
    run.EndFull();

    // Where ext4's journal can be checkpointed, the names reach their home blocks now and the
    // journal is zeroed once the work folder is gone; the rounds are for every other journal.
    const bool checkpointed = run.progress.CheckpointJournal && platform::CheckpointJournal(work.Descriptor(), false).ok();
    if (checkpointed || touched.empty()) return checkpointed;
    const std::uint64_t perRound = touched.size() * kLoggedBytesPerTouch;
    status.JournalRounds = (kJournalMargin * journalBytes + perRound - 1) / perRound;
    for (status.JournalRoundsDone = 0; status.JournalRoundsDone < status.JournalRounds; ++status.JournalRoundsDone) {
        run.Tick();
        const std::uint32_t mode = status.JournalRoundsDone % 2 ? 0600 : 0400;
        for (const std::string& name : touched) StopOn(platform::SetModeIn(work, name, mode), ssWrite, "cannot change a name's mode");
        StopOn(platform::SyncFileSystemOf(work), ssSync, "cannot sync the file system");
    }
    return false;
}

}  // namespace vantor::free_space

namespace vantor {

platform::Status ScrubFreedName(int folderFd, std::size_t nameLength) {
    if (nameLength == 0) return platform::Status::Error(EINVAL);
    for (int attempt = 0;; ++attempt) {
        const std::string name = free_space::RandomName(nameLength);
        const platform::Status created = platform::CreateEmptyFileAt(folderFd, name);
        if (created.error == EEXIST && attempt < 4) continue;
        if (!created.ok()) return created;
        // The entry must reach the folder's block before it is freed again, or the journal could
        // hold the block only as it was before.
        platform::SyncFolderAt(folderFd);
        const platform::Status deleted = platform::DeleteFileAt(folderFd, name);
        if (!deleted.ok()) return deleted;
        return platform::SyncFolderAt(folderFd);
    }
}

}  // namespace vantor
