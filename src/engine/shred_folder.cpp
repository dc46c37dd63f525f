// Destroying a whole folder tree: every file first, then the folders deepest first, or the
// external folder command for the tree or for each folder.
//
// The walk holds a handle on each folder it is in and never resolves a path again, so its cost
// is linear in the number of entries whatever the depth, and a tree deeper than the system's
// path limit is walked like any other. Only the nearest folders stay open; one further up is
// reopened through ".." of its child and must be the folder the walk left.

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/external_command.h"
#include "engine/file_pool.h"
#include "engine/folder_stack.h"
#include "engine/free_space.h"
#include "engine/shred_run.h"
#include "engine/shredder.h"
#include "engine/tree_walk.h"
#include "engine/walk_plan.h"
#include "platform/platform.h"

namespace vantor {

namespace {

using platform::EntryInfo;
using platform::EntryKind;

// More workers than this gain nothing: the journal already commits their syncs together.
constexpr std::int32_t kMostFilesInFlight = 64;
// How often the host's messages are processed while file commands are awaited.
constexpr std::chrono::milliseconds kMessageInterval{20};

// Each file at work holds its file, a second descriptor to read a pass back, and its folder,
// queued or at work; each worker's share of the renamed files waiting for their folder's sync
// holds one more each.
constexpr std::uint64_t kDescriptorsPerFile = 3 + FilePool::kWaitingPerWorker;
// Left for the folders of the walk and whatever the host holds open.
constexpr std::uint64_t kDescriptorsKept = kOpenFolders + 16;

// As many files in flight as asked for, and no more than the descriptors the process may still
// open allow: running out of them would fail files for no fault of theirs.
std::int32_t FilesInFlightAllowed(std::int32_t asked) {
    std::uint64_t limit = 0;
    std::uint64_t open = 0;
    if (!platform::DescriptorRoom(limit, open).ok() || limit == UINT64_MAX) return asked;
    const std::uint64_t room = limit > open + kDescriptorsKept ? limit - open - kDescriptorsKept : 0;
    const std::uint64_t allowed = room / kDescriptorsPerFile;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(asked), std::max<std::uint64_t>(allowed, 1)));
}

class TreeShredder {
public:
    TreeShredder(ShredRun& run, NamedItem& named, bool silent, TreeMode mode)
        : run_(run), shredder_(run.Shredder()), named_(named), mode_(mode),
          goOn_(mode == TreeMode::Keep || shredder_.ContinueAfterFailure) {
        fileOptions_.silent = silent;
        fileOptions_.checkMount = true;
        fileOptions_.walkRoot = named.info;
        fileOptions_.overwriteOnly = mode == TreeMode::Keep;
    }

    TShredOutcome Run(bool clearReadOnly) {
        const bool folderCommand = mode_ == TreeMode::Erase && !shredder_.FileDirUseInt && !shredder_.ExtDirExe.empty();
        if (folderCommand && !shredder_.ExtShredFilesThenDir) {
            if (clearReadOnly) (void)platform::ClearReadOnlyAt(named_.parent, named_.name, named_.info);
            return Command(shredder_.ExtDirExe, named_.Path(), EntryKind::Directory);
        }

        platform::Folder root;
        if (const platform::Status status = platform::OpenFolderAt(named_.parent, named_.name, named_.info, root);
            !status.ok())
            return FolderFailed(named_.Path(), FromStatus(status, ssOpen));
        // The read-only attribute of the named folder is cleared, and put back if it stays.
        const bool modeCleared = clearReadOnly && named_.info.readOnly &&
                                 platform::SetModeOf(root.Descriptor(), named_.info.mode | 0200u).ok();
        FolderStack stack(named_, std::move(root));

        const bool ownFiles = shredder_.FileDirUseInt || mode_ != TreeMode::Erase;
        if (ownFiles && shredder_.FilesInFlight > 1) {
            const std::int32_t workers = FilesInFlightAllowed(std::min(shredder_.FilesInFlight, kMostFilesInFlight));
            if (workers > 1) pool_ = std::make_unique<FilePool>(run_, fileOptions_, workers, !goOn_);
        }
        TShredOutcome outcome = ShredFiles(stack);
        if (pool_) {
            // The files in flight finish (or stop, after a cancel) before any folder is touched.
            const TShredOutcome pooled = pool_->Finish();
            outcome = Worse(outcome, pooled);
            pool_.reset();
        }
        outcome = Worse(outcome, filesOutcome_);
        const bool stopped = outcome == soInterrupted || (outcome != soDone && !goOn_);
        if (mode_ == TreeMode::Keep || mode_ == TreeMode::TopFiles || stopped) {
            // The named folder stays: it is reported too, so that every item the user named has a
            // result of its own, and so is everything the walk did not reach.
            if (!rootReported_ && (mode_ == TreeMode::Keep || outcome != soDone)) ReportKeptRoot(outcome);
            if (stopped) ReportNotStarted(outcome);
            if (modeCleared) (void)platform::SetModeOf(stack.Root().folder->Descriptor(), named_.info.mode);
            return outcome;
        }
        if (outcome == soDone) outcome = AwaitFileCommands();
        else if (const TShredOutcome awaited = AwaitFileCommands(); awaited != soDone) outcome = awaited;
        if (outcome == soDone || goOn_) outcome = Worse(outcome, RemoveFolders(stack, folderCommand));
        if (outcome != soDone && modeCleared) (void)platform::SetModeOf(stack.Root().folder->Descriptor(), named_.info.mode);
        return outcome;
    }

private:
    // An interruption outranks a failure, a failure outranks success.
    static TShredOutcome Worse(TShredOutcome a, TShredOutcome b) {
        if (a == soInterrupted || b == soInterrupted) return soInterrupted;
        return a != soDone ? a : b;
    }

    void ReportKeptRoot(TShredOutcome outcome) {
        if (outcome == soDone) {
            TShredReport report;
            report.Path = named_.Path();
            report.Kind = EntryKind::Directory;
            report.LeftInPlace = true;
            report.Outcome = soDone;
            rootReported_ = true;
            run_.Emit(report);
            return;
        }
        const char* reason = mode_ != TreeMode::Keep ? "left in place: an item inside it was not erased"
                                                     : "left in place: not every file in it was overwritten";
        Report(named_.Path(), StepResult::Fail(outcome == soInterrupted ? ssCancelled : ssRemoveFolder, 0, reason),
               outcome);
    }

    // Every file and folder of the tree that the stopped walk left without a report gets one: it
    // is still there, untouched, and the user must be able to tell.
    void ReportNotStarted(TShredOutcome outcome) {
        TPlanOptions options;
        options.Keep = mode_ == TreeMode::Keep;
        options.TopFilesOnly = mode_ == TreeMode::TopFiles;
        const TShredOutcome notStarted = outcome == soInterrupted ? soInterrupted : soFailed;
        PlanTree(named_, options, [&](const TPlannedItem& planned) {
            if (planned.Named || run_.Reported(planned.Path)) return;
            // What this mode keeps by design was never to be touched.
            if (planned.Action == TPlannedAction::Keep && planned.Kind != EntryKind::Regular) return;
            TShredReport report;
            report.Path = planned.Path;
            report.Kind = planned.Kind;
            report.Size = planned.Size;
            report.LeftInPlace = true;
            run_.Fail(report, StepResult::Fail(ssNotStarted, 0, "not started, left in place"), notStarted);
        });
    }

    TShredOutcome FolderFailed(const std::string& path, const StepResult& result) {
        // With files in flight, in the walk's order with them.
        std::optional<ShredRun::SequenceScope> scope;
        std::uint64_t sequence = 0;
        if (pool_) {
            sequence = run_.NextSequence();
            scope.emplace(sequence);
        }
        const TShredOutcome outcome = Report(path, result);
        if (pool_) run_.Complete(sequence);
        return outcome;
    }

    TShredOutcome Report(const std::string& path, const StepResult& result, TShredOutcome outcome = soFailed) {
        if (path == named_.Path()) rootReported_ = true;
        TShredReport report;
        report.Path = path;
        report.Kind = EntryKind::Directory;
        report.LeftInPlace = true;
        return run_.Fail(report, result, outcome);
    }

    TShredOutcome Command(const std::string& commandTemplate, const std::string& path, EntryKind kind,
                          platform::StartedCommand* started = nullptr) {
        TShredReport report;
        report.Path = path;
        report.Kind = kind;
        if (StartExternalCommand(commandTemplate, path, started) != soDone) {
            report.LeftInPlace = true;
            return run_.Fail(report, StepResult::Fail(ssCommand, 0, "the command could not be started"));
        }
        report.Outcome = soDone;
        return run_.Emit(report);
    }

    // The walk's entries, erased (or handed to the file command) as they are met.
    class Visitor : public TreeVisitor {
    public:
        explicit Visitor(TreeShredder& tree) : tree_(tree) {}
        bool Stop() override { return stopped_ != soDone; }
        bool Entry(FolderStack& stack, const std::shared_ptr<platform::Folder>& folder, const std::string& name,
                   const EntryInfo& info) override {
            // Keep mode has nothing to do with a link, FIFO or socket: no data of its own, and its
            // name stays. A device node is still refused, and said so.
            if (tree_.mode_ == TreeMode::Keep && (info.kind == EntryKind::Symlink || info.kind == EntryKind::Fifo ||
                                                  info.kind == EntryKind::Socket))
                return true;
            if (tree_.pool_) {
                if (tree_.pool_->Submit(folder, stack.FolderPath(), name, info)) return true;
                // The pool takes no more once it stopped (cancelled, or a failure that ends the walk).
                const TShredOutcome outcome = tree_.pool_->Outcome();
                tree_.filesOutcome_ = Worse(tree_.filesOutcome_, outcome);
                stopped_ = outcome != soDone ? outcome : soFailed;
                return false;
            }
            const TShredOutcome outcome = tree_.ShredFile(EntryRef{*folder, stack.FolderPath(), name, info});
            return Ended(outcome);
        }
        bool Refused(const std::string& path, EntryKind kind, const StepResult& result) override {
            (void)kind;
            return Ended(tree_.FolderFailed(path, result));
        }
        TShredOutcome Outcome() const { return stopped_; }

    private:
        // Whether the walk goes on past this outcome.
        bool Ended(TShredOutcome outcome) {
            if (outcome == soDone) return true;
            tree_.filesOutcome_ = Worse(tree_.filesOutcome_, outcome);
            // Unless asked to go on, the files not reached and all folders stay.
            if (outcome == soInterrupted || !tree_.goOn_) stopped_ = outcome;
            return stopped_ == soDone;
        }

        TreeShredder& tree_;
        TShredOutcome stopped_ = soDone;
    };

    TShredOutcome ShredFile(const EntryRef& entry) {
        if (shredder_.FileDirUseInt) return ShredEntry(run_, entry, fileOptions_);
        // Left to the file command; what it cannot do safely is refused here all the same.
        if (OnOtherMount(entry.info, named_.info) || platform::IsDeviceNode(entry.info.kind) ||
            entry.info.kind == EntryKind::Other) {
            EntryOptions refuse = fileOptions_;
            return ShredEntry(run_, entry, refuse);
        }
        WaitForCommandSlot();
        (void)platform::ClearReadOnlyAt(entry.folder, entry.name, entry.info);
        platform::StartedCommand started;
        const TShredOutcome outcome = Command(shredder_.ExtFileExe, entry.Path(), entry.info.kind, &started);
        // The folders (scrubbed here, or by the folder command) must not be touched before every
        // command has done with its file.
        if (outcome == soDone) fileCommands_.push_back(started);
        return outcome;
    }

    // No more file commands at once than files in flight: a tree of 200,000 files must not start
    // 200,000 processes.
    void WaitForCommandSlot() {
        const auto limit = static_cast<std::size_t>(std::max(1, shredder_.FilesInFlight));
        while (fileCommands_.size() - oldestRunning_ >= limit) {
            const platform::StartedCommand& oldest = fileCommands_[oldestRunning_];
            while (!oldest.Wait(kMessageInterval)) {
                if (shredder_.ProcessMessages) shredder_.ProcessMessages();
            }
            ++oldestRunning_;
        }
    }

    TShredOutcome ShredFiles(FolderStack& stack) {
        Visitor visitor(*this);
        if (!WalkTree(stack, named_.info, mode_ == TreeMode::TopFiles, visitor)) {
            // Ended by a failure, an interruption or a way back up that changed under the walk.
            return visitor.Outcome() != soDone ? visitor.Outcome() : soFailed;
        }
        Frame& root = stack.Root();
        root.listed = false;
        root.subfolders.clear();
        root.next = 0;
        return soDone;
    }

    // No time-out: a command still at work after any time may still be writing. A command that
    // failed may have left its file unoverwritten, so then no folder is touched.
    TShredOutcome AwaitFileCommands() {
        bool succeeded = true;
        for (const platform::StartedCommand& command : fileCommands_) {
            while (!command.Wait(kMessageInterval)) {
                if (shredder_.ProcessMessages) shredder_.ProcessMessages();
            }
            succeeded = succeeded && command.Succeeded();
        }
        if (succeeded) return soDone;
        return FolderFailed(named_.Path(), StepResult::Fail(ssCommand, 0, "a file command did not succeed"));
    }

    // The subfolders of the top folder as they are now: what the first walk left, and anything
    // that came since.
    StepResult ListSubfolders(Frame& top) {
        top.listed = true;
        std::vector<platform::DirEntry> entries;
        if (const platform::Status status = platform::ListAt(*top.folder, entries); !status.ok())
            return StepResult::Fail(ssListFolder, status.error);
        for (const platform::DirEntry& listed : entries) {
            if (listed.kind != EntryKind::Directory && listed.kind != EntryKind::Other) continue;
            EntryInfo info;
            if (platform::StatAt(*top.folder, listed.name, info).ok() && info.kind == EntryKind::Directory)
                top.subfolders.push_back({listed.name, info});
        }
        return {};
    }

    // Runs to the end whatever a folder gives: only the last one, the named folder, decides.
    TShredOutcome RemoveFolders(FolderStack& stack, bool folderCommand) {
        TShredOutcome outcome = soDone;
        changedAt_.assign(1, kFilesDeleted);
        for (;;) {
            Frame& top = stack.Top();
            if (!top.listed) {
                if (StepResult result = ListSubfolders(top); !result.ok()) outcome = FolderFailed(stack.TopPath(), result);
            }
            if (top.next < top.subfolders.size()) {
                const Subfolder& sub = top.subfolders[top.next++];
                const std::string path = stack.FolderPath() + sub.name;
                if (run_.Reported(path)) {
                    outcome = soFailed;  // it stayed, and said why, while the files went
                } else if (OnOtherMount(sub.info, named_.info)) {
                    outcome = FolderFailed(path, StepResult::Fail(ssOtherFileSystem, 0, "a mount point: another file system is never entered"));
                } else if (StepResult result = Enter(stack, sub, outcome); !result.ok()) {
                    outcome = FolderFailed(path, result);
                } else {
                    changedAt_.resize(stack.Depth() - 1);
                    changedAt_.push_back(kFilesDeleted);
                }
                continue;
            }
            // Every subfolder of the top one had its turn: those renamed in it go now, after one
            // sync of it for all of them, and before the top folder's own turn.
            outcome = Worse(outcome, RemoveRenamed(stack.Depth()));
            const platform::Folder* parent = nullptr;
            if (StepResult result = stack.Parent(parent); !result.ok())
                return Worse(RemoveAllRenamed(), FolderFailed(stack.TopPath(), result));
            TShredOutcome removed = soDone;
            if (folderCommand) {
                removed = Command(shredder_.ExtDirExe, stack.TopPath(), EntryKind::Directory);
            } else if (stack.Depth() == 1) {
                removed = RemoveFolder(stack, *parent);
            } else {
                removed = RenameFolder(stack, stack.ParentFrame().folder);
            }
            outcome = Worse(outcome, removed);
            if (stack.Depth() == 1) return outcome;
            if (StepResult result = stack.Leave(); !result.ok())
                return Worse(RemoveAllRenamed(), FolderFailed(stack.TopPath(), result));
        }
    }

    // An emptied folder renamed in its parent, to be removed once the parent was synced.
    struct RenamedFolder {
        std::shared_ptr<platform::Folder> parent;
        std::string path;        // as the user named it
        std::string parentPath;  // ends in '/'
        std::string name;        // its own name
        std::string current;     // the name it has now
        platform::EntryInfo info;
        bool renamed = false;
        LetterClaims::Letter letter;
        std::string namesLeft;   // why names may remain, when they may
        std::size_t depth = 0;   // of the folder in the stack
    };

    // Empties the top folder (a file that came during the erase is overwritten first), writes its
    // emptied blocks home and renames it in its parent; false when it stays, with its report.
    bool PrepareRemoval(FolderStack& stack, const platform::Folder& parent, RenamedFolder& folder,
                        TShredOutcome& outcome) {
        Frame& top = stack.Top();
        folder.path = stack.TopPath();
        folder.parentPath = stack.ParentPath();
        folder.name = top.name;
        folder.current = top.name;
        folder.info = top.info;
        folder.depth = stack.Depth();

        std::vector<platform::DirEntry> entries;
        if (const platform::Status status = platform::ListAt(*top.folder, entries); !status.ok()) {
            outcome = FolderFailed(folder.path, StepResult::Fail(ssListFolder, status.error));
            return false;
        }
        bool holdsWhatStayed = false;
        for (const platform::DirEntry& listed : entries) {
            EntryInfo info;
            if (!platform::StatAt(*top.folder, listed.name, info).ok()) continue;
            const std::string entryPath = stack.FolderPath() + listed.name;
            // A folder that could not be removed, or a file that failed and said so: it stays.
            if (info.kind == EntryKind::Directory || run_.Reported(entryPath)) {
                holdsWhatStayed = true;
                continue;
            }
            changedAt_[stack.Depth() - 1] = ++changes_;
            if (ShredEntry(run_, EntryRef{*top.folder, stack.FolderPath(), listed.name, info}, fileOptions_) != soDone)
                holdsWhatStayed = true;
        }
        if (holdsWhatStayed) {
            outcome = FolderFailed(folder.path, StepResult::Fail(ssRemoveFolder, ENOTEMPTY,
                                                                 "left in place: an item inside it was not erased"));
            return false;
        }
        folder.namesLeft = WriteEmptiedHome(stack);
        folder.letter = ScrubName(run_, parent, folder.parentPath, folder.current, folder.renamed);
        return true;
    }

    // Removes a folder renamed in its parent, whose renames are on the device by now. A folder
    // that stays keeps its own name: it is renamed back when its removal fails after all.
    TShredOutcome FinishRemoval(const platform::Folder& parent, RenamedFolder& folder) {
        if (const platform::Status status = platform::RemoveAt(parent, folder.current, true); !status.ok()) {
            // Emptied by this erase and then removed by someone else: gone all the same.
            platform::EntryInfo now;
            if (status.error == ENOENT && platform::StatAt(parent, folder.current, now).error == ENOENT) {
                TShredReport report;
                report.Path = folder.path;
                report.Kind = EntryKind::Directory;
                report.Outcome = soDone;
                report.Reason = "emptied, then removed by another program during the erase";
                return run_.Emit(report);
            }
            std::string reason = SystemErrorText(status.error);
            if (folder.current != folder.name && !platform::RenameAt(parent, folder.current, folder.name).ok())
                reason += "; left under the name " + folder.parentPath + folder.current;
            else if (folder.current != folder.name)
                (void)platform::SyncFolderHandle(parent);
            return FolderFailed(folder.path, StepResult::Fail(ssRemoveFolder, status.error, reason));
        }
        folder.letter.Release();
        run_.DeletedFrom(parent, folder.info.device);
        // The named folder's own folder stays: its old name must not stay readable there.
        if (folder.depth == 1) (void)ScrubFreedName(parent.Descriptor(), folder.name.size());
        else changedAt_[folder.depth - 2] = ++changes_;
        TShredReport report;
        report.Path = folder.path;
        report.Kind = EntryKind::Directory;
        report.Outcome = soDone;
        run_.NoteNames(report, parent, folder.info.device);
        if (!folder.namesLeft.empty()) {
            report.NamesMayRemain = true;
            report.NamesReason = folder.namesLeft;
        }
        return run_.Emit(report);
    }

    // The named folder: emptied, renamed, its parent synced, removed.
    TShredOutcome RemoveFolder(FolderStack& stack, const platform::Folder& parent) {
        RenamedFolder folder;
        TShredOutcome outcome = soFailed;
        if (!PrepareRemoval(stack, parent, folder, outcome)) return outcome;
        if (folder.renamed) (void)platform::SyncFolderHandle(parent);
        return FinishRemoval(parent, folder);
    }

    // A subfolder: emptied and renamed now, removed with its siblings once their parent was
    // synced (RemoveRenamed): one sync of the parent for all of them, not one each.
    TShredOutcome RenameFolder(FolderStack& stack, const std::shared_ptr<platform::Folder>& parent) {
        RenamedFolder folder;
        folder.parent = parent;
        TShredOutcome outcome = soFailed;
        if (!PrepareRemoval(stack, *parent, folder, outcome)) return outcome;
        renamedIn_.resize(std::max(renamedIn_.size(), folder.depth - 1));
        renamedIn_[folder.depth - 2].push_back(std::move(folder));
        return soDone;
    }

    // The subfolders renamed in the folder at `depth` of the stack: its one sync, then each removed.
    TShredOutcome RemoveRenamed(std::size_t depth) {
        if (renamedIn_.size() < depth || renamedIn_[depth - 1].empty()) return soDone;
        std::vector<RenamedFolder> folders = std::move(renamedIn_[depth - 1]);
        renamedIn_[depth - 1].clear();
        const platform::Folder& parent = *folders.front().parent;
        if (std::any_of(folders.begin(), folders.end(), [](const RenamedFolder& folder) { return folder.renamed; }))
            (void)platform::SyncFolderHandle(parent);
        TShredOutcome outcome = soDone;
        for (RenamedFolder& folder : folders) outcome = Worse(outcome, FinishRemoval(parent, folder));
        return outcome;
    }

    // Entering one more folder closes the handle kOpenFolders up; renamed subfolders still waiting
    // in it are removed first, so that a deep tree holds no more handles than the walk does.
    // Their outcome goes into `outcome`.
    StepResult Enter(FolderStack& stack, const Subfolder& sub, TShredOutcome& outcome) {
        if (const std::size_t depth = stack.Depth() + 1; depth > kOpenFolders)
            outcome = Worse(outcome, RemoveRenamed(depth - kOpenFolders));
        return stack.Enter(sub);
    }

    // Every renamed subfolder still waiting, deepest first: the walk stops, but none stays under
    // a name it was only given on its way out.
    TShredOutcome RemoveAllRenamed() {
        TShredOutcome outcome = soDone;
        for (std::size_t depth = renamedIn_.size(); depth > 0; --depth) outcome = Worse(outcome, RemoveRenamed(depth));
        return outcome;
    }

    // The top folder is empty now, but its blocks on the device may still hold the entries it
    // had: ext4 writes a logged folder block home only at a checkpoint, and the block of a folder
    // removed before then is freed as it last was at home, every old name in it. So the emptied
    // blocks are written home first. A checkpoint writes every folder emptied before it, so one
    // is taken only when this folder changed since the last (in a flat tree: once for all the
    // subfolders, once for the named folder). Returns why names may remain, when they may.
    std::string WriteEmptiedHome(FolderStack& stack) {
        const Frame& top = stack.Top();
        const NamesVerdict& verdict = run_.Names(*top.folder, top.info.device);
        platform::Status status;
        if (verdict.step == NamesVerdict::kCheckpoint && changedAt_[stack.Depth() - 1] > checkpointed_) {
            checkpointed_ = changes_;
            status = CheckpointJournalOf(shredder_.JournalHelper.get(), top.folder->Descriptor(), top.info.device, false);
        } else if (verdict.step == NamesVerdict::kSyncFolder) {
            status = platform::SyncFolderHandle(*top.folder);
        }
        if (status.ok()) return {};
        return "the emptied folder could not be written to the device before its removal: " + SystemErrorText(status.error);
    }

    ShredRun& run_;
    TShredder& shredder_;
    NamedItem& named_;
    const TreeMode mode_;
    const bool goOn_;  // past a file that failed
    TShredOutcome filesOutcome_ = soDone;  // of the files that failed while the walk went on
    EntryOptions fileOptions_;
    std::vector<platform::StartedCommand> fileCommands_;
    std::size_t oldestRunning_ = 0;  // fileCommands_ before it have ended
    bool rootReported_ = false;      // the named folder has had its report
    std::unique_ptr<FilePool> pool_;
    // For the name step of folder removal: a count of the changes to folders (each file or
    // folder deleted), the count at the last checkpoint, and the count at each folder's last
    // change, by depth in the stack. The files the walk deleted first are change 1.
    static constexpr std::uint64_t kFilesDeleted = 1;
    std::uint64_t changes_ = kFilesDeleted;
    std::uint64_t checkpointed_ = 0;
    std::vector<std::uint64_t> changedAt_;
    // Subfolders renamed and waiting for their parent's sync, by the depth of that parent
    // (index 0: the named folder).
    std::vector<std::vector<RenamedFolder>> renamedIn_;
};

}  // namespace

TShredOutcome ShredTree(ShredRun& run, NamedItem& named, bool silent, bool clearReadOnly, TreeMode mode) {
    return TreeShredder(run, named, silent, mode).Run(clearReadOnly);
}

namespace {

TShredOutcome FolderCall(TShredder& shredder, const std::string& item, bool silent, bool clearReadOnly, TreeMode mode) {
    if (item.empty()) return soDone;
    ShredRun run(shredder);
    NamedItem named;
    TShredOutcome outcome = soFailed;
    if (!ResolveNamed(run, item, named, outcome)) return outcome;
    if (named.info.kind != EntryKind::Directory) {
        TShredReport report;
        report.Path = named.Path();
        report.Kind = named.info.kind;
        report.LeftInPlace = true;
        return run.Fail(report, StepResult::Fail(ssBadInput, ENOTDIR));
    }
    return ShredTree(run, named, silent, clearReadOnly, mode);
}

}  // namespace

TShredOutcome TShredder::ShredFolder(const std::string& Item, bool Silent) {
    return FolderCall(*this, Item, Silent, false, TreeMode::Erase);
}

TShredOutcome TShredder::OverwriteFolder(const std::string& Item, bool Silent) {
    // No name changes, so the folder's read-only attribute stays as it is.
    return FolderCall(*this, Item, Silent, false, TreeMode::Keep);
}

TShredOutcome TShredder::ShredFolderFiles(const std::string& Item, bool Silent) {
    return FolderCall(*this, Item, Silent, true, TreeMode::TopFiles);
}

}  // namespace vantor
