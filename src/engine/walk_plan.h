#pragma once
// What an erase would meet, read and never changed. The same resolution of the named item, the
// same handle walk with its mount and identity rules, and the same refusals as the erase itself:
// the dry run, the counts before an erase, the --require-in-place judgement and the window's
// storage sample all come from here, so that none of them can say yes where the erase says no.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/report.h"
#include "platform/platform.h"

namespace vantor {

class StorageCheck;

// What the erase would do with one entry.
enum class TPlannedAction : std::uint8_t {
    Overwrite,        // a regular file (or a named block device) overwritten and kept
    OverwriteDelete,  // a regular file overwritten, scrubbed and deleted
    RemoveName,       // a link, FIFO or socket: its name scrubbed and deleted, nothing written
    RemoveFolder,     // a folder removed once empty
    Keep,             // left as it is (keep mode: names, links and folders)
    Refuse,           // refused: Step and Reason say why, as the erase would report it
};

// "overwrite", "overwrite, delete", "remove name", "remove", "keep", "refuse".
const char* PlannedActionName(TPlannedAction action);

struct TPlannedItem {
    std::string Path;  // the absolute path the erase would report
    platform::EntryKind Kind = platform::EntryKind::Missing;
    std::uint64_t Size = 0;  // a regular file's length, a block device's size
    // What one pass of the erase writes over the whole item: its data to the end of its last
    // cluster, holes left out (DataBytesToWrite). Measured where the item was judged; elsewhere
    // Size, which it never exceeds by more than a cluster.
    std::uint64_t DataBytes = 0;
    TPlannedAction Action = TPlannedAction::Refuse;
    TShredStep Step = ssNone;  // for Refuse
    std::string Reason;
    bool Named = false;        // the item the user named (not one met by the walk)
    bool HoldsWhatStays = false;  // a folder kept because an entry inside it is refused
    // Where Judge asked for it and the item would be overwritten (and for the named item).
    bool Judged = false;
    TStorageVerdict Storage = svUnknown;
    std::string StorageReason;
    std::uint64_t MountId = 0;  // of the item's file system, for one warning per file system
    std::uint64_t Device = 0;
    std::string MountPoint;
    std::string FileSystemType;
    // A whole drive erased by its own firmware: the command that would run.
    std::string Firmware;
};

struct TPlanOptions {
    bool Keep = false;      // overwrite in place and delete nothing (TShredder::OverwriteFolder)
    bool Segment = false;   // a segment of a named file only: the file is kept
    bool Device = false;    // a named block device is overwritten whole; otherwise refused
    bool TopFilesOnly = false;  // TShredder::ShredFolderFiles: a folder's own files, nothing below
    // Judge the storage of the named item and of at most JudgeFiles of the files met (in the
    // walk's order) through this check; none when null.
    StorageCheck* Judge = nullptr;
    std::uint64_t JudgeFiles = UINT64_MAX;
    // Polled between entries; true ends the walk early (the plan then returns false).
    std::function<bool()> Cancelled;
};

// Visits every entry an erase of `item` would meet, in the erase's order: a folder's files as the
// walk lists them, its subfolders in turn, and each folder after everything inside it. Mount
// points inside the tree, device nodes, pseudo file systems and the root of the system are
// visited as refusals (nothing below a refused folder is visited). Returns false when cancelled.
bool PlanErase(const std::string& item, const TPlanOptions& options,
               const std::function<void(const TPlannedItem&)>& visit);

}  // namespace vantor
