#pragma once
// What becomes of the names an erase deletes. Deleting an entry does not take its name off the
// device: ext4 logs every changed folder block in its journal, and writes it home only when the
// journal is checkpointed; a folder block freed before that keeps, at home, the entries it held
// at the last checkpoint. Other file systems keep older copies in their logs as well.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace vantor {

// Writes home (checkpoints) the journal of a file system on behalf of a caller without the right
// to: a normal user's erase asks the privileged helper, which an administrator's policy allows.
// Called from the files in flight at once: an implementation serialises its own calls.
class TJournalHelper {
public:
    virtual ~TJournalHelper() = default;
    // Whether the helper can act (started, consent given); `whyNot` says why not, for the user.
    virtual bool Ready(std::string& whyNot) = 0;
    // The journal of the file system with device number `device` written home, and with
    // `zeroOut` its blocks then overwritten with zeros.
    virtual platform::Status Checkpoint(std::uint64_t device, bool zeroOut) = 0;
};

// The checkpoint of the journal of the file system of `fd` (device `device`): with the caller's
// own right where it has it, else through `helper` when one is given.
platform::Status CheckpointJournalOf(TJournalHelper* helper, int fd, std::uint64_t device, bool zeroOut);
// Whether CheckpointJournalOf could run (the checkpoint's dry run, then the helper). On EPERM,
// `whyNot` says why the helper cannot either ("" without a helper).
platform::Status CanCheckpointJournalOf(TJournalHelper* helper, int fd, std::string& whyNot);
// `reason` (why copies stay until a checkpoint, which needs root), with why the helper could not
// checkpoint either.
std::string NeedsRootReason(std::string reason, const std::string& whyNot);

struct NamesVerdict {
    // How a folder's emptied blocks reach the device before the folder is removed.
    enum Step : std::uint8_t {
        kNothing,     // nothing can do it (or nothing needs it): see mayRemain
        kCheckpoint,  // a journal checkpoint (ext4, CAP_SYS_ADMIN)
        kSyncFolder,  // an fsync of the folder (ext4 without a journal)
    };
    Step step = kNothing;
    bool mayRemain = false;
    std::string reason;  // why names may remain, for the user
};

// One verdict per file system, asked once; safe to call from the files in flight.
class NameCheck {
public:
    // `clearNames` false: the step was switched off, and names may remain.
    const NamesVerdict& Of(int folderFd, std::uint64_t device, bool clearNames, TJournalHelper* helper = nullptr);

private:
    std::mutex mutex_;
    std::map<std::uint64_t, NamesVerdict> verdicts_;
};

// The verdict for the file system of `folderFd`, asked now.
// `helper` writes the journal home for a caller without the right to (see TJournalHelper).
NamesVerdict JudgeNames(int folderFd, bool clearNames, TJournalHelper* helper = nullptr);

}  // namespace vantor
