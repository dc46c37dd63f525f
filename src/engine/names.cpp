/*
 * Decides, once per file system, whether names deleted by an erase may stay on the device, and
 * which step can clear them. JudgeNames reads the folder's file system type and, for ext4,
 * dry-runs a journal checkpoint with the caller's own right first, then through TJournalHelper
 * after a permission error. NameCheck caches each verdict by device number under a mutex, and
 * ShredRun copies the cached verdict into an item's report.
 */
#include "engine/names.h"

#include <cerrno>

#include "engine/shred_run.h"
#include "engine/storage.h"
#include "platform/platform.h"

namespace vantor {

platform::Status CheckpointJournalOf(TJournalHelper* helper, int fd, std::uint64_t device, bool zeroOut) {
    platform::Status status = platform::CheckpointJournal(fd, zeroOut);
    // Only EPERM or EACCES turns to the helper; any other error, such as ENODEV for a file system
    // without a journal, is returned unchanged.
    if (helper && (status.error == EPERM || status.error == EACCES)) status = helper->Checkpoint(device, zeroOut);
    return status;
}

platform::Status CanCheckpointJournalOf(TJournalHelper* helper, int fd, std::string& whyNot) {
    // Cleared first so a reason left by an earlier call never reaches NeedsRootReason.
    whyNot.clear();
    platform::Status status = platform::CanCheckpointJournal(fd);
    // Ready is asked only after a permission error; when it answers yes, the dry run counts as ok,
    // and otherwise it fills whyNot.
    if (helper && (status.error == EPERM || status.error == EACCES) && helper->Ready(whyNot)) status = platform::Status::Ok();
    return status;
}

// The reason a journal's copies may stay, with why the helper could not clear them either.
std::string NeedsRootReason(std::string reason, const std::string& whyNot) {
    // Example: reason "X" with whyNot "not started" gives "X, and not started"; an empty whyNot
    // leaves the reason unchanged.
    if (!whyNot.empty()) reason += ", and " + whyNot;
    return reason;
}

NamesVerdict JudgeNames(int folderFd, bool clearNames, TJournalHelper* helper) {
    NamesVerdict verdict;
    const std::string type = KnownFileSystemOf(folderFd);
    // Kept in memory only: a name deleted there is on no device.
    if (type == "tmpfs" || type == "ramfs") return verdict;
    // Every later path starts from "may remain"; only the two ext4 branches that find a working
    // step set it back to false.
    verdict.mayRemain = true;
    if (!clearNames) {
        verdict.reason = "the step that clears deleted names was switched off";
        return verdict;
    }
    if (type == "ext4") {
        std::string whyNot;
        const platform::Status status = CanCheckpointJournalOf(helper, folderFd, whyNot);
        if (status.ok()) {
            verdict.step = NamesVerdict::kCheckpoint;
            verdict.mayRemain = false;
        } else if (status.error == ENODEV) {
            // No journal: a folder's blocks go straight home when it is synced.
            verdict.step = NamesVerdict::kSyncFolder;
            verdict.mayRemain = false;
        } else if (status.error == EPERM || status.error == EACCES) {
            verdict.reason = NeedsRootReason("ext4 keeps deleted names in its journal and in the freed blocks of removed "
                                             "folders until the journal is checkpointed, which needs root",
                                             whyNot);
        } else {
            verdict.reason = "ext4 keeps deleted names in its journal and in the freed blocks of removed folders, "
                             "and this kernel cannot checkpoint the journal";
        }
    } else if (type == "xfs") {
        // Measured: every name left is in the log; pushing the log round (as the free-space
        // wipe does) would cost more than the erase of a usual tree.
        verdict.reason = "XFS keeps deleted names in its log until newer changes overwrite it, "
                         "and the erase cannot clear the log";
    } else if (type == "btrfs") {
        verdict.reason = "btrfs copies every changed folder block elsewhere and keeps the old copies, "
                         "which the erase cannot reach";
    } else {
        verdict.reason = "this file system may keep deleted names in its journal or freed blocks, "
                         "which the erase cannot reach";
    }
    return verdict;
}

// The first call for a device fixes its verdict; later calls with another folder, clearNames or
// helper get the cached one. The returned reference stays valid as other devices are added,
// because std::map never moves its elements.
const NamesVerdict& NameCheck::Of(int folderFd, std::uint64_t device, bool clearNames, TJournalHelper* helper) {
    const std::lock_guard lock(mutex_);
    const auto found = verdicts_.find(device);
    if (found != verdicts_.end()) return found->second;
    // JudgeNames runs while the lock is held, so each device is judged only once and other callers
    // wait for it.
    return verdicts_.emplace(device, JudgeNames(folderFd, clearNames, helper)).first->second;
}

}  // namespace vantor

namespace vantor {

const NamesVerdict& ShredRun::Names(const platform::Folder& folder, std::uint64_t device) {
    return names_.Of(folder.Descriptor(), device, shredder_.IntClearNames, shredder_.JournalHelper.get());
}

void ShredRun::NoteNames(TShredReport& report, const platform::Folder& folder, std::uint64_t device) {
    const NamesVerdict& verdict = Names(folder, device);
    report.NamesMayRemain = verdict.mayRemain;
    report.NamesReason = verdict.reason;
}

}  // namespace vantor
