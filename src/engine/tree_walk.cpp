// The walk shared by the erase and the plan, and the decision over every entry it meets.

#include "engine/tree_walk.h"

#include <cerrno>
#include <vector>

namespace vantor {

namespace {

using platform::EntryInfo;
using platform::EntryKind;

constexpr const char* kMountRefusal = "a mount point: another file system is never entered";

// Lists the top folder: each entry that is no folder goes to the visitor at once, the subfolders
// are kept for later.
bool ListTop(FolderStack& stack, const EntryInfo& walkRoot, TreeVisitor& visitor) {
    Frame& top = stack.Top();
    top.listed = true;
    std::vector<platform::DirEntry> entries;
    if (const platform::Status status = platform::ListAt(*top.folder, entries); !status.ok())
        return visitor.Refused(stack.TopPath(), EntryKind::Directory, StepResult::Fail(ssListFolder, status.error));
    // Held here: the visitor may keep the folder open past the walk's own use (files in flight).
    const std::shared_ptr<platform::Folder> folder = top.folder;
    for (const platform::DirEntry& listed : entries) {
        if (visitor.Stop()) return false;
        EntryInfo info;
        if (const platform::Status status = platform::StatAt(*folder, listed.name, info); !status.ok()) {
            if (status.error == ENOENT) continue;  // gone since the listing: nothing left to destroy
            if (!visitor.Refused(stack.FolderPath() + listed.name, listed.kind, StepResult::Fail(ssOpen, status.error)))
                return false;
            continue;
        }
        if (info.kind == EntryKind::Directory) {
            stack.Top().subfolders.push_back({listed.name, info});
            continue;
        }
        if (OnOtherMount(info, walkRoot)) {
            if (!visitor.Refused(stack.FolderPath() + listed.name, info.kind,
                                 StepResult::Fail(ssOtherFileSystem, 0, kMountRefusal)))
                return false;
            continue;
        }
        if (!visitor.Entry(stack, folder, listed.name, info)) return false;
    }
    return true;
}

}  // namespace

bool WalkTree(FolderStack& stack, const EntryInfo& walkRoot, bool topOnly, TreeVisitor& visitor) {
    for (;;) {
        if (visitor.Stop()) return false;
        Frame& top = stack.Top();
        if (!top.listed && !ListTop(stack, walkRoot, visitor)) return false;
        if (topOnly) {
            for (const Subfolder& sub : stack.Root().subfolders) {
                const std::string path = stack.FolderPath() + sub.name;
                if (OnOtherMount(sub.info, walkRoot)) {
                    if (!visitor.Refused(path, EntryKind::Directory, StepResult::Fail(ssOtherFileSystem, 0, kMountRefusal)))
                        return false;
                    continue;
                }
                visitor.NotEntered(path, sub.info);
            }
            return true;
        }
        if (stack.Top().next < stack.Top().subfolders.size()) {
            const Subfolder sub = stack.Top().subfolders[stack.Top().next++];
            const std::string path = stack.FolderPath() + sub.name;
            if (OnOtherMount(sub.info, walkRoot)) {
                if (!visitor.Refused(path, EntryKind::Directory, StepResult::Fail(ssOtherFileSystem, 0, kMountRefusal)))
                    return false;
                continue;
            }
            if (StepResult result = stack.Enter(sub); !result.ok()) {
                if (!visitor.Refused(path, EntryKind::Directory, result)) return false;
                continue;
            }
            continue;
        }
        if (stack.Depth() == 1) return true;
        const std::string path = stack.TopPath();
        const EntryInfo info = stack.Top().info;
        if (StepResult result = stack.Leave(); !result.ok()) {
            // The way back up changed under the walk: nothing further up is reached from here.
            (void)visitor.Refused(path, EntryKind::Directory, result);
            return false;
        }
        visitor.Left(path, info);
    }
}

TEntryDecision DecideEntry(const EntryInfo& info, bool named, const TEntryRules& rules) {
    TEntryDecision decision;
    const auto refuse = [&](TShredStep step, std::string reason) {
        decision.action = TPlannedAction::Refuse;
        decision.step = step;
        decision.reason = std::move(reason);
        return decision;
    };
    switch (info.kind) {
        case EntryKind::Regular:
            // The kernel refuses every write and the deletion to root too: said before anything
            // is opened, in the plan as in the erase.
            if (info.immutable) return refuse(ssOpen, "immutable (chattr +i): it can be neither overwritten nor deleted");
            if (info.appendOnly) return refuse(ssOpen, "append-only (chattr +a): it cannot be overwritten");
            decision.action = rules.keep || (named && rules.segment) ? TPlannedAction::Overwrite
                                                                     : TPlannedAction::OverwriteDelete;
            return decision;
        case EntryKind::Symlink:
        case EntryKind::Fifo:
        case EntryKind::Socket:
            decision.action = rules.keep ? TPlannedAction::Keep : TPlannedAction::RemoveName;
            return decision;
        case EntryKind::BlockDevice:
            if (named && rules.device) {
                decision.action = TPlannedAction::Overwrite;
                return decision;
            }
            return refuse(ssRefusedKind, named ? "a block device is erased only with --device"
                                               : "a device node or an unknown kind of entry");
        case EntryKind::Missing: return refuse(ssOpen, SystemErrorText(ENOENT));
        case EntryKind::Directory: return refuse(ssOpen, SystemErrorText(EISDIR));
        default: return refuse(ssRefusedKind, "a device node or an unknown kind of entry");
    }
}

}  // namespace vantor
