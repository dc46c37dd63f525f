#pragma once
// Whether overwriting an item in place reaches its data, judged from the storage facts of the
// platform layer: the one place where facts become the verdict that the reports, the command
// line and the window show. A verdict other than svInPlace always says why; good news (the
// device holds only ciphertext) is said as well.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/report.h"
#include "platform/platform.h"

namespace vantor {

struct StorageAssessment {
    TStorageVerdict Verdict = svUnknown;
    std::string Reason;    // why, in words for the user: the causes found, joined by "; "
    std::string GoodNews;  // what protects the data anyway, or empty
    platform::Status Status;  // why nothing could be checked, when the verdict is svUnknown for that

    // The same for every item of one file system, so that a warning can be given once per file
    // system: the mount id (0 where the kernel gives none) and the device number.
    std::uint64_t MountId = 0;
    std::uint64_t Device = 0;
    std::string MountPoint;      // where that file system is mounted, when known
    std::string FileSystemType;  // "ext4", "btrfs", ...

    std::shared_ptr<const platform::FileSystemFacts> FileSystem;  // shared by its items
    platform::FileFacts File;
    bool DiscardCapable = false;  // a device under the file system can discard (and FITRIM helps)
    // Copy-on-write or log-structured: an overwrite goes to new blocks, so the blocks an erase
    // frees at the end hold the overwrite, not the old data.
    bool WritesElsewhere = false;

    // Reason and good news in one line, as TShredReport::StorageReason carries it.
    std::string Summary() const;
};

// What TrimAfterErase did.
struct TrimResult {
    bool Attempted = false;        // FITRIM was asked for
    platform::Status Status;       // its result, or why it was not asked for
    std::uint64_t TrimmedBytes = 0;
    std::string Reason;            // for the user: what was trimmed, or why not
};

// Thread-safe. Facts of a file system are gathered once and kept (keyed by mount id and device);
// a file costs a statx, FS_IOC_GETFLAGS and FIEMAP on later calls.
// What trimming the blocks that an erase freed came to, on one file system.
struct ErasureTrim {
    std::string Where;           // the mount point, or "its file system"
    std::string FileSystemType;  // "ext4", "btrfs", ...
    bool WritesElsewhere = false;
    platform::Status Status;     // of the first trim that failed
    std::uint64_t Freed = 0;     // what the erase's deleted items held, as asked to be trimmed
    // What the kernel says it trimmed, split range by range: up to a range's own length counts as
    // the erase's blocks, the rest is free space the file system took along (ext4 trims the whole
    // free stretch a range touches, Btrfs its unallocated device space too).
    std::uint64_t Trimmed = 0;
    std::uint64_t Around = 0;
};

// Trims each of `ranges` (sorted and apart, on the device of the file system of `fd`) until one
// fails, and adds up what the kernel says.
void TrimFreedRanges(int fd, const std::vector<platform::ByteRange>& ranges, ErasureTrim& trim);

// The notice the user reads: what the erase freed, and apart from it what else the file system
// trimmed; empty where the file system or its device cannot trim at all.
std::string TrimNotice(const ErasureTrim& trim);

class StorageCheck {
public:
    // Opens `path` read-only without following a link (a link, FIFO or socket is judged by its
    // file system alone) and judges it. A block device is judged by its own chain of devices.
    StorageAssessment AssessPath(const std::string& path);
    // The same for a descriptor the caller holds open (any kind, O_PATH included). Call it before
    // the first pass: writing unshares a reflinked extent (the copy keeps the old blocks), so
    // afterwards the file's extents no longer show what stays behind.
    StorageAssessment AssessOpenFile(int fd);
    // The same for a regular file whose file system the caller knows already (its mount id and
    // device, as statx gave them when it looked at the entry it opened): no look is repeated.
    StorageAssessment AssessOpenRegularFile(int fd, std::uint64_t mountId, std::uint64_t device);

    // After an erase on the file system of `before` (assessed while its item still existed): on a
    // discard-capable chain, FITRIM so that the device may erase the freed cells. Root only; a
    // refusal is a value, never an error to stop for. Call once per file system, not per item.
    TrimResult TrimAfterErase(const StorageAssessment& before);

    // Forgets the kept facts (after mounts changed).
    void Forget();

private:
    struct FileSystemVerdict;
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    StorageAssessment Assess(int fd, int depth, const Key* known = nullptr);
    StorageAssessment AssessBelow(const std::string& path, int depth);
    std::shared_ptr<const FileSystemVerdict> FileSystemOf(int fd, const platform::FileFacts& file, int depth,
                                                          platform::Status& status, const Key* known);
    std::shared_ptr<const FileSystemVerdict> Judge(std::shared_ptr<const platform::FileSystemFacts> facts,
                                                   bool wholeDevice, int depth);

    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const FileSystemVerdict>> cache_;
};

// The name of a file system the storage check knows by its magic number ("ext4", "xfs", "btrfs",
// "tmpfs", ...), or null for one it does not know.
const char* KnownFileSystemName(std::uint64_t magic);
// The same for the file system that holds an open descriptor; empty for one it does not know.
std::string KnownFileSystemOf(int fd);

// The name of a pseudo file system (sysfs, procfs, debugfs, ...) for its magic number, or null for
// any other. Its files are the kernel's controls and views, not anyone's data: nothing there is
// ever written, renamed or deleted.
const char* PseudoFileSystemName(std::uint64_t magic);

// "in place", "copies may remain", "not reachable", "unknown": as the command line prints it.
const char* StorageVerdictName(TStorageVerdict verdict);

}  // namespace vantor
