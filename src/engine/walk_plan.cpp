// The read-only walk: the erase's own resolution, mount rule and refusals, with nothing changed.

#include "engine/walk_plan.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "engine/folder_stack.h"
#include "engine/shred_run.h"
#include "engine/storage.h"

namespace vantor {

namespace {

using platform::EntryInfo;
using platform::EntryKind;

constexpr const char* kMountRefusal = "a mount point: another file system is never entered";

class Planner {
public:
    Planner(const TPlanOptions& options, const std::function<void(const TPlannedItem&)>& visit)
        : options_(options), visit_(visit) {}

    bool Run(const std::string& item) {
        // The erase resolves the named item through the same call: whatever it refuses there
        // (nothing named, the root, a pseudo file system, a link named as a folder, a path that
        // cannot be resolved) comes back here as its report.
        TShredder probe;
        std::optional<TShredReport> refused;
        probe.OnItemReport = [&](TShredder&, const TShredReport& report) { refused = report; };
        ShredRun run(probe);
        NamedItem named;
        TShredOutcome outcome = soFailed;
        if (!ResolveNamed(run, item, named, outcome)) {
            TPlannedItem planned;
            planned.Named = true;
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
        if (named.info.kind != EntryKind::Directory) {
            TPlannedItem planned = Entry(named.parent, named.folderPath, named.name, named.info, true);
            if (named.trailingSeparator && planned.Action != TPlannedAction::Refuse)
                Refuse(planned, ssBadInput, SystemErrorText(ENOTDIR));
            Visit(planned);
            return !Cancelled();
        }
        return Tree(named);
    }

    bool Tree(NamedItem& named) { return TreeWalk(named); }

private:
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

    void Judge(const platform::Folder& folder, const std::string& name, const EntryInfo& info, TPlannedItem& planned) {
        if (!options_.Judge) return;
        const bool file = info.kind == EntryKind::Regular || info.kind == EntryKind::BlockDevice;
        if (!planned.Named && !(file && judgedFiles_ < options_.JudgeFiles)) return;
        if (!planned.Named) ++judgedFiles_;
        platform::File look;
        StorageAssessment assessment;
        if (const platform::Status status = platform::OpenToLookAt(folder, name, info, look); !status.ok()) {
            assessment.Status = status;
            assessment.Reason = "the storage of " + planned.Path + " could not be checked: " + SystemErrorText(status.error);
        } else {
            assessment = options_.Judge->AssessOpenFile(look.Descriptor());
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
        TPlannedItem planned;
        planned.Path = folderPath + name;
        planned.Kind = info.kind;
        planned.Named = named;
        switch (info.kind) {
            case EntryKind::Regular:
                planned.Size = info.size;
                planned.Action = options_.Keep || (named && options_.Segment) ? TPlannedAction::Overwrite
                                                                              : TPlannedAction::OverwriteDelete;
                break;
            case EntryKind::Symlink:
            case EntryKind::Fifo:
            case EntryKind::Socket:
                planned.Action = options_.Keep ? TPlannedAction::Keep : TPlannedAction::RemoveName;
                break;
            case EntryKind::BlockDevice:
                if (named && options_.Device) {
                    planned.Action = TPlannedAction::Overwrite;
                    std::uint64_t size = 0;
                    if (platform::BlockDeviceSize(planned.Path, size).ok()) planned.Size = size;
                } else {
                    Refuse(planned, ssRefusedKind,
                           named ? "a block device is erased only when asked for as a device"
                                 : "a device node or an unknown kind of entry");
                }
                break;
            case EntryKind::Missing: Refuse(planned, ssOpen, SystemErrorText(ENOENT)); break;
            default: Refuse(planned, ssRefusedKind, "a device node or an unknown kind of entry"); break;
        }
        if (planned.Action != TPlannedAction::Refuse) Judge(folder, name, info, planned);
        return planned;
    }

    TPlannedItem FolderItem(const std::string& path, const EntryInfo& info, bool named) const {
        TPlannedItem planned;
        planned.Path = path;
        planned.Kind = EntryKind::Directory;
        planned.Named = named;
        planned.Action = options_.Keep || options_.TopFilesOnly ? TPlannedAction::Keep : TPlannedAction::RemoveFolder;
        (void)info;
        return planned;
    }

    void RefuseFolder(const std::string& path, const StepResult& result) {
        TPlannedItem planned;
        planned.Path = path;
        planned.Kind = EntryKind::Directory;
        Refuse(planned, result.step, !result.reason.empty() ? result.reason : SystemErrorText(result.error));
        Visit(planned);
    }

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
        for (;;) {
            if (Cancelled()) return false;
            Frame& top = stack.Top();
            if (!top.listed) {
                top.listed = true;
                std::vector<platform::DirEntry> entries;
                if (const platform::Status status = platform::ListAt(*top.folder, entries); !status.ok()) {
                    RefuseFolder(stack.TopPath(), StepResult::Fail(ssListFolder, status.error));
                } else {
                    for (const platform::DirEntry& listed : entries) {
                        if (Cancelled()) return false;
                        EntryInfo info;
                        if (const platform::Status looked = platform::StatAt(*top.folder, listed.name, info); !looked.ok()) {
                            if (looked.error != ENOENT)
                                RefuseFolder(stack.FolderPath() + listed.name, StepResult::Fail(ssOpen, looked.error));
                            continue;
                        }
                        if (info.kind == EntryKind::Directory) {
                            top.subfolders.push_back({listed.name, info});
                            continue;
                        }
                        TPlannedItem planned;
                        if (OnOtherMount(info, named.info)) {
                            planned.Path = stack.FolderPath() + listed.name;
                            planned.Kind = info.kind;
                            Refuse(planned, ssOtherFileSystem, kMountRefusal);
                        } else {
                            planned = Entry(*top.folder, stack.FolderPath(), listed.name, info, false);
                        }
                        Visit(planned);
                    }
                }
            }
            if (top.next < top.subfolders.size()) {
                const Subfolder& sub = top.subfolders[top.next++];
                const std::string path = stack.FolderPath() + sub.name;
                if (OnOtherMount(sub.info, named.info)) {
                    RefuseFolder(path, StepResult::Fail(ssOtherFileSystem, 0, kMountRefusal));
                    continue;
                }
                if (options_.TopFilesOnly) {
                    Visit(FolderItem(path, sub.info, false));
                    continue;
                }
                if (StepResult result = stack.Enter(sub); !result.ok()) {
                    RefuseFolder(path, result);
                    continue;
                }
                continue;
            }
            if (stack.Depth() == 1) break;
            const std::string path = stack.TopPath();
            const EntryInfo info = stack.Top().info;
            if (StepResult result = stack.Leave(); !result.ok()) {
                // The way back up changed under the walk: the erase would stop here as well.
                RefuseFolder(path, result);
                return !Cancelled();
            }
            Visit(FolderItem(path, info, false));
        }
        Visit(namedFolder);
        return !Cancelled();
    }

    const TPlanOptions& options_;
    const std::function<void(const TPlannedItem&)>& visit_;
    std::uint64_t judgedFiles_ = 0;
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
    return "refuse";
}

bool PlanTree(NamedItem& named, const TPlanOptions& options, const std::function<void(const TPlannedItem&)>& visit) {
    return Planner(options, visit).Tree(named);
}

bool PlanErase(const std::string& item, const TPlanOptions& options,
               const std::function<void(const TPlannedItem&)>& visit) {
    if (options.Cancelled && options.Cancelled()) return false;
    return Planner(options, visit).Run(item);
}

}  // namespace vantor
