// The read-only walk: the erase's own resolution, mount rule and refusals, with nothing changed.

#include "engine/walk_plan.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "engine/folder_stack.h"
#include "engine/shred_run.h"
#include "engine/storage.h"
#include "engine/storage_use.h"
#include "engine/tree_walk.h"

namespace vantor {

namespace {

using platform::EntryInfo;
using platform::EntryKind;

// Turns what the erase would meet into TPlannedItem reports: Run resolves the named item, Entry
// and FolderItem build one item each, and the nested Visitor feeds WalkTree's callbacks back into
// them. The options and visit callback are held by reference, so they must outlive the Planner;
// PlanErase and PlanTree keep it alive only for the call.
class Planner {
public:
    Planner(const TPlanOptions& options, const std::function<void(const TPlannedItem&)>& visit)
        : options_(options), visit_(visit) {}

    // Returns false only once cancellation was seen; a refused or missing item still returns true,
    // so a caller can go on to its next item.
    bool Run(const std::string& item) {
        // The erase resolves the named item through the same call: whatever it refuses there
        // (nothing named, the root, a pseudo file system, a link named as a folder, a path that
        // cannot be resolved) comes back here as its report.
        TShredder probe;
        std::optional<TShredReport> refused;
        // The assignment keeps the last report the probe emits, which is the one printed for the
        // named item.
        probe.OnItemReport = [&](TShredder&, const TShredReport& report) { refused = report; };
        ShredRun run(probe);
        NamedItem named;
        TShredOutcome outcome = soFailed;
        if (!ResolveNamed(run, item, named, outcome)) {
            TPlannedItem planned;
            planned.Named = true;
            // When resolution fails without any report, only the given path is visited, with the
            // default step and an empty reason.
            if (refused) {
                planned.Path = refused->Path;
                planned.Kind = refused->Kind;
                planned.Step = refused->Step;
                planned.Reason = refused->Reason;
            } else {
                planned.Path = item;
            }
            planned.Action = TPlannedAction::Refuse;
            Visit(planned);
            return !Cancelled();
        }
        // A non-folder named item goes through the same Entry as walked entries, with named true,
        // so the segment and device rules apply to it.
        if (named.info.kind != EntryKind::Directory) {
            TPlannedItem planned = Entry(named.parent, named.folderPath, named.name, named.info, true);
            // A trailing separator on a non-folder becomes ENOTDIR, but an earlier refusal keeps
            // its own step and reason.
            if (named.trailingSeparator && planned.Action != TPlannedAction::Refuse)
                Refuse(planned, ssBadInput, SystemErrorText(ENOTDIR));
            Visit(planned);
            return !Cancelled();
        }
        return Tree(named);
    }

    // Used by PlanTree for an item already resolved, skipping Run's resolution.
    bool Tree(NamedItem& named) { return TreeWalk(named); }

private:
    // Sticky: once the callback has said true it is never polled again, so every later check
    // agrees.
    bool Cancelled() {
        if (!cancelled_ && options_.Cancelled) cancelled_ = options_.Cancelled();
        return cancelled_;
    }

    void Visit(const TPlannedItem& planned) { visit_(planned); }

    static void Refuse(TPlannedItem& planned, TShredStep step, std::string reason) {
        planned.Action = TPlannedAction::Refuse;
        planned.Step = step;
        planned.Reason = std::move(reason);
    }

    // DataBytes starts as Size and is measured only for an opened regular file. The named item is
    // always judged when a check is set. Walked files are judged only if regular or a block
    // device, and only while the count is below JudgeFiles. With JudgeFiles 2, the first two such
    // files are judged and the third keeps DataBytes equal to Size.
    void Judge(const platform::Folder& folder, const std::string& name, const EntryInfo& info, TPlannedItem& planned) {
        planned.DataBytes = planned.Size;
        if (!options_.Judge) return;
        const bool file = info.kind == EntryKind::Regular || info.kind == EntryKind::BlockDevice;
        if (!planned.Named && !(file && judgedFiles_ < options_.JudgeFiles)) return;
        if (!planned.Named) ++judgedFiles_;
        platform::File look;
        StorageAssessment assessment;
        // A failure to open still marks the item judged, with the open status and a reason built
        // from its error.
        if (const platform::Status status = platform::OpenToLookAt(folder, name, info, look); !status.ok()) {
            assessment.Status = status;
            assessment.Reason = "the storage of " + planned.Path + " could not be checked: " + SystemErrorText(status.error);
        } else {
            assessment = options_.Judge->AssessOpenFile(look.Descriptor());
            if (info.kind == EntryKind::Regular)
                planned.DataBytes = DataBytesToWrite(look.Descriptor(), info.size, PassCluster(look.Descriptor(), info));
        }
        planned.Judged = true;
        planned.Storage = assessment.Verdict;
        planned.StorageReason = assessment.Summary();
        planned.MountId = assessment.MountId;
        planned.Device = assessment.Device;
        planned.MountPoint = assessment.MountPoint;
        planned.FileSystemType = assessment.FileSystemType;
    }

    // A file, link, FIFO, socket or device as the erase would take it.
    TPlannedItem Entry(const platform::Folder& folder, const std::string& folderPath, const std::string& name,
                       const EntryInfo& info, bool named) {
        // Order matters: DecideEntry first, then the in-use check, the device size and the
        // judgement, each only while the item is not refused, so a refused entry is never opened.
        TPlannedItem planned;
        planned.Path = folderPath + name;
        planned.Kind = info.kind;
        planned.Named = named;
        if (info.kind == EntryKind::Regular) planned.Size = info.size;
        TEntryRules rules;
        rules.keep = options_.Keep;
        rules.segment = options_.Segment;
        rules.device = options_.Device;
        const TEntryDecision decision = DecideEntry(info, named, rules);
        planned.Action = decision.action;
        planned.Step = decision.step;
        planned.Reason = decision.reason;
        // Someone's live storage (the image of a mounted loop device, a swap file, a device in
        // use under another name), refused by the erase in the same words.
        if (planned.Action != TPlannedAction::Refuse) {
            if (std::string inUse = uses_.EntryInUse(folder, name, info); !inUse.empty())
                Refuse(planned, ssRefusedKind, std::move(inUse));
        }
        if (info.kind == EntryKind::BlockDevice && planned.Action != TPlannedAction::Refuse) {
            std::uint64_t size = 0;
            // The device's size is read by path; if that fails, Size stays 0.
            if (platform::BlockDeviceSize(planned.Path, size).ok()) planned.Size = size;
        }
        if (planned.Action != TPlannedAction::Refuse) Judge(folder, name, info, planned);
        return planned;
    }

    // Under Keep or TopFilesOnly a folder is kept; otherwise it is removed once empty.
    TPlannedItem FolderItem(const std::string& path, const EntryInfo& info, bool named) const {
        TPlannedItem planned;
        planned.Path = path;
        planned.Kind = EntryKind::Directory;
        planned.Named = named;
        planned.Action = options_.Keep || options_.TopFilesOnly ? TPlannedAction::Keep : TPlannedAction::RemoveFolder;
        (void)info;
        return planned;
    }

    // The erase's own walk, told to look only.
    class Visitor : public TreeVisitor {
    public:
        explicit Visitor(Planner& planner) : planner_(planner) {}
        // WalkTree polls this before every entry, so cancellation stops the walk between entries.
        bool Stop() override { return planner_.Cancelled(); }
        bool Entry(FolderStack& stack, const std::shared_ptr<platform::Folder>& folder, const std::string& name,
                   const EntryInfo& info) override {
            planner_.Visit(planner_.Entry(*folder, stack.FolderPath(), name, info, false));
            return true;
        }
        // Always true: a refusal is reported and the walk goes on past it. The reason falls back
        // to the error's text when the step gave none.
        bool Refused(const std::string& path, EntryKind kind, const StepResult& result) override {
            TPlannedItem planned;
            planned.Path = path;
            planned.Kind = kind;
            Planner::Refuse(planned, result.step, !result.reason.empty() ? result.reason : SystemErrorText(result.error));
            planner_.Visit(planned);
            return true;
        }
        void Left(const std::string& path, const EntryInfo& info) override {
            planner_.Visit(planner_.FolderItem(path, info, false));
        }
        // WalkTree calls this only for a walk of the top files, where FolderItem yields Keep.
        void NotEntered(const std::string& path, const EntryInfo& info) override {
            planner_.Visit(planner_.FolderItem(path, info, false));
        }

    private:
        Planner& planner_;
    };

    // The named folder is built and judged before it is opened, so a refusal to open still carries
    // its storage judgement.
    bool TreeWalk(NamedItem& named) {
        TPlannedItem namedFolder = FolderItem(named.Path(), named.info, true);
        Judge(named.parent, named.name, named.info, namedFolder);
        platform::Folder root;
        if (const platform::Status status = platform::OpenFolderAt(named.parent, named.name, named.info, root);
            !status.ok()) {
            TPlannedItem refused = namedFolder;
            const StepResult result = FromStatus(status, ssOpen);
            Refuse(refused, result.step, !result.reason.empty() ? result.reason : SystemErrorText(result.error));
            Visit(refused);
            return !Cancelled();
        }
        FolderStack stack(named, std::move(root));
        Visitor visitor(*this);
        // This visitor never ends the walk itself, so false here means cancellation or a changed
        // way back up. The named folder is then not visited, but only cancellation makes the
        // result false.
        if (!WalkTree(stack, named.info, options_.TopFilesOnly, visitor)) return !Cancelled();
        // Visited last, after everything inside it, as the erase removes it.
        Visit(namedFolder);
        return !Cancelled();
    }

    const TPlanOptions& options_;
    const std::function<void(const TPlannedItem&)>& visit_;
    std::uint64_t judgedFiles_ = 0;
    StorageUse uses_;  // read once per plan
    bool cancelled_ = false;
};

}  // namespace

const char* PlannedActionName(TPlannedAction action) {
    switch (action) {
        case TPlannedAction::Overwrite: return "overwrite";
        case TPlannedAction::OverwriteDelete: return "overwrite, delete";
        case TPlannedAction::RemoveName: return "remove name";
        case TPlannedAction::RemoveFolder: return "remove";
        case TPlannedAction::Keep: return "keep";
        case TPlannedAction::Refuse: return "refuse";
    }
    // Reached only for a value outside the enumerators.
    return "refuse";
}

// Unlike PlanErase, no cancellation check is made before the walk starts.
bool PlanTree(NamedItem& named, const TPlanOptions& options, const std::function<void(const TPlannedItem&)>& visit) {
    return Planner(options, visit).Tree(named);
}

bool PlanErase(const std::string& item, const TPlanOptions& options,
               const std::function<void(const TPlannedItem&)>& visit) {
    // Checked before resolution, so a plan cancelled at once visits nothing.
    if (options.Cancelled && options.Cancelled()) return false;
    return Planner(options, visit).Run(item);
}

}  // namespace vantor
