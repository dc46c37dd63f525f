#pragma once
// Inside the engine: one public call of the shredder, and the steps it takes on entries that sit
// in open folder handles.
//
// The threat: someone who may write into the tree (another local account, a program running
// meanwhile) swaps a folder for a link, or an entry for another, between two steps. So a path
// string is resolved once, where the user named the item; from there on every step names an
// entry inside an open folder handle, never follows a link, and checks that the entry is still
// the one that was looked at. An entry that changed is left alone and reported.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/attributes.h"
#include "engine/letter_claims.h"
#include "engine/pass_data.h"
#include "engine/names.h"
#include "engine/report.h"
#include "engine/shredder.h"
#include "engine/storage.h"
#include "engine/storage_use.h"
#include "platform/platform.h"

namespace vantor {

// Raised by a cancel check; the item it interrupts stays where it is, under its own name.
class UserCancelled : public std::runtime_error {
public:
    UserCancelled() : std::runtime_error("User cancelled") {}
};

// One public call: the reports it emits and the settings its items share.
class ShredRun {
public:
    explicit ShredRun(TShredder& shredder) : shredder_(shredder) {}
    // Trims the file systems that items were deleted from, where asked.
    ~ShredRun();
    ShredRun(const ShredRun&) = delete;
    ShredRun& operator=(const ShredRun&) = delete;

    TShredder& Shredder() const { return shredder_; }
    // What uses the storage under the items, read once for the whole call.
    StorageUse& Uses() { return uses_; }
    // The storage verdict of an open item into its report, before the first pass writes (a
    // write unshares a reflinked extent, and the extents would no longer tell).
    void JudgeStorage(int fd, TShredReport& report);
    // The same for an open regular file whose entry statx looked at (its device and mount known).
    void JudgeStorage(int fd, const platform::EntryInfo& entry, TShredReport& report);
    // The rounding of a pass over the open regular file of `entry`: its file system's cluster,
    // asked once per file system.
    std::uint32_t PassClusterOf(int fd, const platform::EntryInfo& entry);
    // The moment an item's dates are set to before it is deleted (1 January 1980, local time),
    // worked out once per run: 0 and the seconds, or the error that refused it.
    std::uint32_t ScrubSeconds(std::int64_t& seconds);
    // The open item is about to be deleted: where its data lies is noted, so that those blocks
    // alone are trimmed once it is gone.
    void Freeing(const TShredReport& report, const platform::File& file);
    // An item of that file system was deleted: a trim may free its cells.
    void Deleted(const TShredReport& report);
    // An entry was deleted from `folder` (on the device `device`): its names may stay in the file
    // system's journal until the run ends, when the journal is checkpointed and cleared.
    void DeletedFrom(const platform::Folder& folder, std::uint64_t device);
    // How the file systems met keep the attribute values the erase overwrites, judged once each.
    AttributeCheck& Attributes() { return attributes_; }
    // The one-letter names that the items scrubbed side by side in one folder end under.
    LetterClaims& Letters() { return letters_; }
    // What becomes of the names deleted from the file system of `folder`, judged once per device;
    // NoteNames puts it into the report of an item that was deleted.
    const NamesVerdict& Names(const platform::Folder& folder, std::uint64_t device);
    void NoteNames(TShredReport& report, const platform::Folder& folder, std::uint64_t device);

    // With several files in flight the reports are held back and sent in the walk's order, so
    // that a record lists the items alike from run to run: each item gets a sequence number
    // (NextSequence), its reports are made within a SequenceScope, and Complete says it is over.
    void BeginOrdered();
    std::uint64_t NextSequence();
    void Complete(std::uint64_t sequence);
    void EndOrdered();
    class SequenceScope {
    public:
        explicit SequenceScope(std::uint64_t sequence);
        ~SequenceScope();
        SequenceScope(const SequenceScope&) = delete;
        SequenceScope& operator=(const SequenceScope&) = delete;

    private:
        std::int64_t previous_;
    };
    // Sends a finished report to the observer; returns its outcome.
    TShredOutcome Emit(const TShredReport& report);
    // A report for `path` that failed at `result`, emitted.
    TShredOutcome Fail(TShredReport report, const StepResult& result, TShredOutcome outcome = soFailed);
    // Whether an item left in place at `path` has had its report in this call.
    bool Reported(const std::string& path);

private:
    void FlushOrdered();  // with emitting_ held
    void Judge(StorageAssessment assessment, TShredReport& report);

    TShredder& shredder_;
    std::mutex emitting_;
    bool ordered_ = false;
    std::uint64_t nextSequence_ = 0;  // handed out
    std::uint64_t nextToSend_ = 0;
    std::map<std::uint64_t, std::vector<TShredReport>> held_;
    std::map<std::uint64_t, bool> completed_;
    std::set<std::string> leftInPlace_;  // paths of the reports of items that stayed (keep mode: all)
    StorageCheck storage_;
    StorageUse uses_;
    std::mutex trimming_;
    // What a discard-capable file system's deleted items freed, to be trimmed when the run ends.
    struct Freed {
        StorageAssessment assessment;
        std::vector<platform::ByteRange> ranges;
    };
    std::map<std::string, Freed> byPath_;     // each judged item, until it is deleted
    std::map<std::uint64_t, Freed> toTrim_;   // by device
    std::map<std::uint64_t, platform::Folder> journals_;  // a folder of each file system deleted from
    NameCheck names_;
    AttributeCheck attributes_;
    LetterClaims letters_;
    std::mutex kept_;
    std::map<std::uint64_t, std::uint32_t> clusters_;  // by device
    bool scrubTimeKnown_ = false;
    std::uint32_t scrubTimeError_ = 0;
    std::int64_t scrubSeconds_ = 0;
};

// An entry as the walk looked at it: the folder that holds it, its name there and what statx said.
struct EntryRef {
    const platform::Folder& folder;
    std::string folderPath;  // the folder's path as shown to the user, ending in '/'
    std::string name;
    platform::EntryInfo info;

    std::string Path() const { return folderPath + name; }
};

struct EntryOptions {
    bool segmentOnly = false;
    bool silent = true;
    ProgressView* outer = nullptr;
    bool overwriteOnly = false;
    // The read-only attribute is cleared on the items the user asked to shred; ScrubAndDelete
    // called alone leaves it, and such a file then fails.
    bool clearReadOnly = true;
    // Inside a walk: the mount the walk stays on. A named item has none to check.
    bool checkMount = false;
    platform::EntryInfo walkRoot;
    // The item's folder stays: its freed name slot is taken by a random name of the same length,
    // so that the old name does not stay readable in the folder's blocks.
    bool scrubFreedName = false;
};

// Whether `info` lies on another mount than the walk's root (or is a mount point itself).
bool OnOtherMount(const platform::EntryInfo& info, const platform::EntryInfo& walkRoot);

// The whole sequence for a file, link, FIFO or socket in a folder: overwrite (regular files), then
// scrub and delete unless options.overwriteOnly; refuses devices and unknown kinds. One report.
TShredOutcome ShredEntry(ShredRun& run, const EntryRef& entry, const EntryOptions& options);

// An entry on its way out, between the steps of ShredEntry that may be taken by different
// threads: overwritten (its data and attributes on the device), then renamed, then, once its
// folder was synced after the renames, cut and removed. It holds the item open and the one-letter
// name it ends under.
struct ScrubbedEntry {
    std::string folderPath;
    std::string name;  // the name it had
    platform::EntryInfo info;
    std::string current;  // the name it ends under
    bool renamed = false;  // the folder must be synced before the entry is cut or removed
    LetterClaims::Letter letter;
    platform::File file;
    StepResult attributes;
    TShredReport report;
};

// ShredEntry up to the renames: true when `scrubbed` is overwritten and awaits RenameScrubbed;
// false when the entry ended here (failed, or kept by the options), with its report emitted and
// its outcome in `outcome`.
bool ShredEntryToScrubbed(ShredRun& run, const EntryRef& entry, const EntryOptions& options, ScrubbedEntry& scrubbed,
                          TShredOutcome& outcome);
// The renames of an overwritten entry, without the folder sync that must follow them.
void RenameScrubbed(ShredRun& run, const platform::Folder& folder, ScrubbedEntry& scrubbed);
// The rest of ShredEntry for an entry whose folder was synced after its renames: the length and
// dates cut, the entry removed, the report emitted.
TShredOutcome RemoveScrubbed(ShredRun& run, const platform::Folder& folder, ScrubbedEntry& scrubbed,
                             const EntryOptions& options);

// A progress view from the host's factory, or an unseen one; shown unless silent.
std::unique_ptr<ProgressView> MakeProgressView(TShredder& shredder, bool silent);

// Every pass over an open item (a regular file or a block device) of `size` bytes, rounded up to
// whole clusters of `cluster` bytes. Counts passes and bytes into `report`.
StepResult OverwriteOpenItem(ShredRun& run, platform::File& file, const std::string& path, std::uint64_t size,
                             std::uint32_t cluster, const EntryOptions& options, ProgressView& view,
                             TShredReport& report);

// Renames an entry of `folder` three times (random letters, a long name, one letter) without ever
// leaving the folder or replacing anything. `name` becomes the name it ends under; a rename that
// fails leaves it where it was. `renamed` says whether any rename took place: then the folder must
// be synced before the entry is cut or removed, so that the folder on disk holds the scrubbed
// name and not the old one by then. The one-letter name it ends under is kept from the other
// items in flight until the returned letter is dropped: keep it until the entry is gone or has
// its own name back.
[[nodiscard]] LetterClaims::Letter ScrubName(ShredRun& run, const platform::Folder& folder,
                                             const std::string& folderPath, std::string& name, bool& renamed);

// The item the user named, resolved once: its folder open (links in the folder's path followed,
// as the user typed them), its name there, and what it is.
struct NamedItem {
    platform::Folder parent;
    std::string folderPath;  // ends in '/'
    std::string name;
    platform::EntryInfo info;
    bool trailingSeparator = false;

    std::string Path() const { return folderPath + name; }
    EntryRef Ref() const { return EntryRef{parent, folderPath, name, info}; }
};

// Resolves `item` (made absolute first). The root of the system, and a path that cannot be
// resolved, are reported as failures: false, with the outcome in `outcome`.
bool ResolveNamed(ShredRun& run, const std::string& item, NamedItem& named, TShredOutcome& outcome);

enum class TreeMode {
    Erase,     // every file, then the folders deepest first
    Keep,      // every regular file overwritten in place; no name or folder changed
    TopFiles,  // the named folder's own files; its subfolders and the folder stay
};

// Files first, then the folders deepest first: the named folder's tree, on handles. With
// clearReadOnly the named folder's read-only attribute is cleared (and put back if it stays).
TShredOutcome ShredTree(ShredRun& run, NamedItem& named, bool silent, bool clearReadOnly,
                        TreeMode mode = TreeMode::Erase);

}  // namespace vantor
