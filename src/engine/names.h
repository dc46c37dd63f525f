#pragma once
// What becomes of the names an erase deletes. Deleting an entry does not take its name off the
// device: ext4 logs every changed folder block in its journal, and writes it home only when the
// journal is checkpointed; a folder block freed before that keeps, at home, the entries it held
// at the last checkpoint. Other file systems keep older copies in their logs as well.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace vantor {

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
    const NamesVerdict& Of(int folderFd, std::uint64_t device, bool clearNames);

private:
    std::mutex mutex_;
    std::map<std::uint64_t, NamesVerdict> verdicts_;
};

// The verdict for the file system of `folderFd`, asked now.
NamesVerdict JudgeNames(int folderFd, bool clearNames);

}  // namespace vantor
