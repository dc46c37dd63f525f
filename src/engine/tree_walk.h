#pragma once
// The one walk of a folder tree, on handles, that the erase, keep mode and the plan all take: each
// folder's entries as the listing gives them, its subfolders in turn, each folder left once
// everything inside it was met. The walk itself refuses what no visitor may touch (a mount point,
// a folder swapped during the walk, an entry that cannot be looked at); what happens to every
// other entry is the visitor's, decided by DecideEntry, so that the plan and the erase cannot part.

#include <memory>
#include <string>

#include "engine/folder_stack.h"
#include "engine/shred_run.h"
#include "engine/walk_plan.h"
#include "platform/platform.h"

namespace vantor {

class TreeVisitor {
public:
    virtual ~TreeVisitor() = default;
    // Polled before every entry; true ends the walk where it is.
    virtual bool Stop() { return false; }
    // An entry of the top folder that is no folder, on the walk's own file system. False ends
    // the walk.
    virtual bool Entry(FolderStack& stack, const std::shared_ptr<platform::Folder>& folder, const std::string& name,
                       const platform::EntryInfo& info) = 0;
    // What the walk refuses itself, with the step and reason the erase reports. False ends the walk.
    virtual bool Refused(const std::string& path, platform::EntryKind kind, const StepResult& result) = 0;
    // A folder below the named one, everything inside it met, the walk back in its parent.
    virtual void Left(const std::string& path, const platform::EntryInfo& info) { (void)path, (void)info; }
    // A subfolder of the named folder that a walk of its own files only does not enter.
    virtual void NotEntered(const std::string& path, const platform::EntryInfo& info) { (void)path, (void)info; }
};

// Walks the tree below the stack's named folder. With `topOnly` only the named folder's own
// entries are met. False when the visitor ended the walk (or the way back up changed under it).
bool WalkTree(FolderStack& stack, const platform::EntryInfo& walkRoot, bool topOnly, TreeVisitor& visitor);

// What the erase does with an entry: one decision for the plan and the erase alike.
struct TEntryDecision {
    TPlannedAction action = TPlannedAction::Refuse;
    TShredStep step = ssNone;  // for a refusal
    std::string reason;
};

struct TEntryRules {
    bool keep = false;     // overwrite in place; names, links and folders stay
    bool segment = false;  // a segment of the named file only
    bool device = false;   // a named block device is overwritten whole
};

// `named` for the item the user gave, not one the walk met.
TEntryDecision DecideEntry(const platform::EntryInfo& info, bool named, const TEntryRules& rules);

}  // namespace vantor
