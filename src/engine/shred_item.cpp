// The public entry of the shredder, and the sequence every file, link, FIFO and socket goes
// through: a folder goes to the tree walk, a file to the engine's own overwrite or to the
// external file command.

#include <algorithm>
#include <cerrno>

#include "engine/attributes.h"
#include "engine/external_command.h"
#include "engine/free_space.h"
#include "engine/general.h"
#include "engine/shred_run.h"
#include "engine/shredder.h"
#include "engine/storage.h"
#include "engine/tree_walk.h"
#include "platform/platform.h"
#include "text/format.h"

namespace vantor {

namespace {

using platform::EntryKind;

bool RefusedKind(EntryKind kind) {
    // Device nodes are not the data: deleting one destroys nothing and may cut someone off from
    // a device, writing one may destroy a disk nobody named. Kinds we do not know are refused too.
    return platform::IsDeviceNode(kind) || kind == EntryKind::Other;
}

// Puts back the read-only attribute that opening the file cleared, on a file left in place.
void RestoreMode(platform::File& file, const platform::EntryInfo& info) {
    if (file.IsOpen() && info.readOnly) (void)platform::SetModeOf(file.Descriptor(), info.mode);
}

}  // namespace

ShredRun::~ShredRun() {
    // The journal keeps older copies of the metadata blocks the erase changed: the inode with the
    // attributes' values, the folder blocks with the names. Once per file system, after the last
    // deletion, ext4 writes every change home and zeroes the journal. It needs CAP_SYS_ADMIN, and
    // other file systems have no such call: then the copies stay until the journal wraps.
    for (const auto& [device, folder] : journals_)
        (void)CheckpointJournalOf(shredder_.JournalHelper.get(), folder.Descriptor(), device, true);
    if (!shredder_.IntTrimAfterErase) return;
    for (auto& [device, freed] : toTrim_) {
        try {
            const auto folder = journals_.find(device);
            if (folder == journals_.end() || freed.ranges.empty()) continue;
            ErasureTrim trim;
            trim.Where = freed.assessment.MountPoint.empty() ? "its file system" : freed.assessment.MountPoint;
            trim.FileSystemType = freed.assessment.FileSystemType;
            trim.WritesElsewhere = freed.assessment.WritesElsewhere;
            // Blocks freed in a transaction not yet committed (XFS, Btrfs) are not free to trim.
            (void)platform::SyncFileSystemOf(folder->second);
            TrimFreedRanges(folder->second.Descriptor(), MergedRanges(std::move(freed.ranges)), trim);
            if (!shredder_.OnNotice) continue;
            if (const std::string notice = TrimNotice(trim); !notice.empty()) shredder_.OnNotice(shredder_, notice);
        } catch (...) {
            // A trim is a favour to the device; nothing of it may undo the erase's result.
        }
    }
}

void ShredRun::JudgeStorage(int fd, TShredReport& report) {
    if (!shredder_.IntCheckStorage) return;
    Judge(storage_.AssessOpenFile(fd), report);
}

void ShredRun::JudgeStorage(int fd, const platform::EntryInfo& entry, TShredReport& report) {
    if (!shredder_.IntCheckStorage) return;
    Judge(storage_.AssessOpenRegularFile(fd, entry.mountId, entry.device), report);
}

std::uint32_t ShredRun::PassClusterOf(int fd, const platform::EntryInfo& entry) {
    if (entry.links > 1) return PassCluster(fd, entry);
    {
        const std::lock_guard lock(kept_);
        if (const auto found = clusters_.find(entry.device); found != clusters_.end()) return found->second;
    }
    const std::uint32_t cluster = PassCluster(fd, entry);
    const std::lock_guard lock(kept_);
    clusters_.emplace(entry.device, cluster);
    return cluster;
}

std::uint32_t ShredRun::ScrubSeconds(std::int64_t& seconds) {
    const std::lock_guard lock(kept_);
    if (!scrubTimeKnown_) {
        scrubTimeError_ = DosDateTimeSeconds(kScrubDosDateTime, scrubSeconds_);
        scrubTimeKnown_ = true;
    }
    seconds = scrubSeconds_;
    return scrubTimeError_;
}

void ShredRun::Judge(StorageAssessment assessment, TShredReport& report) {
    report.Storage = assessment.Verdict;
    report.StorageReason = assessment.Summary();
    if (shredder_.IntTrimAfterErase && assessment.DiscardCapable) {
        const std::lock_guard lock(trimming_);
        byPath_[report.Path].assessment = std::move(assessment);
    }
}

void ShredRun::DeletedFrom(const platform::Folder& folder, std::uint64_t device) {
    const std::lock_guard lock(trimming_);
    if (journals_.count(device) != 0) return;
    platform::Folder copy;
    if (platform::DuplicateFolder(folder, copy).ok()) journals_.emplace(device, std::move(copy));
}

void ShredRun::Freeing(const TShredReport& report, const platform::File& file) {
    {
        const std::lock_guard lock(trimming_);
        if (byPath_.count(report.Path) == 0) return;
    }
    std::vector<platform::ByteRange> ranges;
    (void)platform::PhysicalExtents(file.Descriptor(), ranges);
    const std::lock_guard lock(trimming_);
    const auto found = byPath_.find(report.Path);
    if (found != byPath_.end()) found->second.ranges = std::move(ranges);
}

void ShredRun::Deleted(const TShredReport& report) {
    const std::lock_guard lock(trimming_);
    const auto found = byPath_.find(report.Path);
    if (found == byPath_.end()) return;
    Freed& freed = toTrim_[found->second.assessment.Device];
    if (freed.ranges.empty() && freed.assessment.MountPoint.empty()) freed.assessment = found->second.assessment;
    freed.ranges.insert(freed.ranges.end(), found->second.ranges.begin(), found->second.ranges.end());
    byPath_.erase(found);
}

namespace {

constexpr std::int64_t kNoSequence = -1;
thread_local std::int64_t currentSequence = kNoSequence;

}  // namespace

ShredRun::SequenceScope::SequenceScope(std::uint64_t sequence) : previous_(currentSequence) {
    currentSequence = static_cast<std::int64_t>(sequence);
}

ShredRun::SequenceScope::~SequenceScope() { currentSequence = previous_; }

void ShredRun::BeginOrdered() {
    const std::lock_guard lock(emitting_);
    ordered_ = true;
}

std::uint64_t ShredRun::NextSequence() {
    const std::lock_guard lock(emitting_);
    return nextSequence_++;
}

void ShredRun::Complete(std::uint64_t sequence) {
    const std::lock_guard lock(emitting_);
    completed_[sequence] = true;
    FlushOrdered();
}

void ShredRun::EndOrdered() {
    const std::lock_guard lock(emitting_);
    if (!ordered_) return;
    // Every item is over by now: what is still held goes out in order.
    for (auto& [sequence, reports] : held_) {
        (void)sequence;
        for (const TShredReport& report : reports)
            if (shredder_.OnItemReport) shredder_.OnItemReport(shredder_, report);
    }
    held_.clear();
    completed_.clear();
    nextSequence_ = nextToSend_ = 0;
    ordered_ = false;
}

void ShredRun::FlushOrdered() {
    for (auto done = completed_.find(nextToSend_); done != completed_.end(); done = completed_.find(nextToSend_)) {
        if (const auto found = held_.find(nextToSend_); found != held_.end()) {
            for (const TShredReport& report : found->second)
                if (shredder_.OnItemReport) shredder_.OnItemReport(shredder_, report);
            held_.erase(found);
        }
        completed_.erase(done);
        ++nextToSend_;
    }
}

bool ShredRun::Reported(const std::string& path) {
    const std::lock_guard lock(emitting_);
    return leftInPlace_.count(path) != 0;
}

TShredOutcome ShredRun::Emit(const TShredReport& report) {
    const std::lock_guard lock(emitting_);
    if (report.LeftInPlace) leftInPlace_.insert(report.Path);
    if (ordered_ && currentSequence != kNoSequence) {
        held_[static_cast<std::uint64_t>(currentSequence)].push_back(report);
        FlushOrdered();
    } else if (shredder_.OnItemReport) {
        shredder_.OnItemReport(shredder_, report);
    }
    return report.Outcome;
}

TShredOutcome ShredRun::Fail(TShredReport report, const StepResult& result, TShredOutcome outcome) {
    report.Outcome = outcome;
    report.Step = result.step;
    report.Error = result.error;
    report.Reason = !result.reason.empty() ? result.reason : SystemErrorText(result.error);
    return Emit(report);
}

bool OnOtherMount(const platform::EntryInfo& info, const platform::EntryInfo& walkRoot) {
    if (info.mountRoot) return true;
    if (info.mountId != 0 && walkRoot.mountId != 0) return info.mountId != walkRoot.mountId;
    return info.device != walkRoot.device;
}

bool ShredEntryToScrubbed(ShredRun& run, const EntryRef& entry, const EntryOptions& options, ScrubbedEntry& scrubbed,
                          TShredOutcome& outcome) {
    // The entry ends here, its report emitted.
    const auto ended = [&](TShredOutcome reported) {
        outcome = reported;
        return false;
    };
    TShredder& shredder = run.Shredder();
    const EntryKind kind = entry.info.kind;
    TShredReport report;
    report.Path = entry.Path();
    report.Kind = kind;
    report.Size = kind == EntryKind::Regular ? entry.info.size : 0;
    report.LeftInPlace = true;

    if (options.checkMount && OnOtherMount(entry.info, options.walkRoot))
        return ended(run.Fail(report, StepResult::Fail(ssOtherFileSystem, 0,
                                                       "a mount point: another file system is never entered")));
    if (kind == EntryKind::Missing) return ended(run.Fail(report, StepResult::Fail(ssOpen, ENOENT)));
    if (kind == EntryKind::Directory) return ended(run.Fail(report, StepResult::Fail(ssOpen, EISDIR)));
    // The same decision as the plan's: what it refuses, the erase refuses in the same words.
    TEntryRules rules;
    rules.keep = options.overwriteOnly;
    rules.segment = options.segmentOnly;
    if (const TEntryDecision decision = DecideEntry(entry.info, false, rules); decision.action == TPlannedAction::Refuse)
        return ended(run.Fail(report, StepResult::Fail(decision.step, 0, decision.reason)));
    // The image of a mounted loop device, or a swap file: its data is someone's live storage.
    if (const std::string inUse = run.Uses().EntryInUse(entry.folder, entry.name, entry.info); !inUse.empty())
        return ended(run.Fail(report, StepResult::Fail(ssRefusedKind, 0, inUse)));

    const std::unique_ptr<ProgressView> view = MakeProgressView(shredder, options.silent);
    platform::File file;
    if (kind == EntryKind::Regular) {
        if (const platform::Status status =
                platform::OpenFileAt(entry.folder, entry.name, entry.info, file, options.clearReadOnly);
            !status.ok()) {
            return ended(run.Fail(report, status.error == ESTALE
                                              ? StepResult::Fail(ssChanged, 0, "the entry was replaced during the erase")
                                              : StepResult::Fail(ssOpen, status.error)));
        }
        report.OtherNames = entry.info.links > 1 ? entry.info.links - 1 : 0;
        report.Segment = options.segmentOnly;
        run.JudgeStorage(file.Descriptor(), entry.info, report);
        const std::uint32_t cluster = run.PassClusterOf(file.Descriptor(), entry.info);
        const StepResult result =
            OverwriteOpenItem(run, file, report.Path, entry.info.size, cluster, options, *view, report);
        if (!result.ok()) {
            RestoreMode(file, entry.info);
            return ended(run.Fail(report, result, result.step == ssCancelled ? soInterrupted : soFailed));
        }
    }
    // Only what was overwritten whole may go: a segment overwrite keeps the file.
    if (options.overwriteOnly || options.segmentOnly) {
        // The passes covered the slack behind the last byte; the kept file keeps its own length.
        if (file.IsOpen()) {
            if (const platform::Status status = file.Truncate(entry.info.size); !status.ok()) {
                RestoreMode(file, entry.info);
                return ended(run.Fail(report, StepResult::Fail(ssTruncate, status.error)));
            }
        }
        RestoreMode(file, entry.info);
        report.Outcome = soDone;
        return ended(run.Emit(report));
    }
    // The attributes go with the data: only a file whose data was overwritten gets here.
    if (file.IsOpen()) {
        scrubbed.attributes =
            DestroyAttributes(file, run.Attributes(), entry.info.device, run.Shredder().JournalHelper.get(), report);
        run.Freeing(report, file);
    }
    scrubbed.folderPath = entry.folderPath;
    scrubbed.name = entry.name;
    scrubbed.info = entry.info;
    scrubbed.current = entry.name;
    scrubbed.file = std::move(file);
    scrubbed.report = std::move(report);
    return true;
}

void RenameScrubbed(ShredRun& run, const platform::Folder& folder, ScrubbedEntry& scrubbed) {
    scrubbed.letter = ScrubName(run, folder, scrubbed.folderPath, scrubbed.current, scrubbed.renamed);
}

TShredOutcome RemoveScrubbed(ShredRun& run, const platform::Folder& folder, ScrubbedEntry& scrubbed,
                             const EntryOptions& options) {
    TShredReport& report = scrubbed.report;
    platform::File& file = scrubbed.file;
    const platform::EntryInfo& info = scrubbed.info;
    const auto failed = [&](const StepResult& result) {
        RestoreMode(file, info);
        return run.Fail(report, result);
    };
    // The name is removed only while it still holds the entry that was overwritten.
    platform::EntryInfo now;
    if (const platform::Status status = platform::StatAt(folder, scrubbed.current, now); !status.ok())
        return failed(StepResult::Fail(ssChanged, status.error));
    if (!now.SameEntry(info)) return failed(StepResult::Fail(ssChanged, 0, "the entry was replaced during the erase"));
    // A file with other names keeps its length and dates there: only this name is the user's to remove.
    if (file.IsOpen() && info.links <= 1) {
        if (const platform::Status status = file.Truncate(0); !status.ok())
            return failed(StepResult::Fail(ssTruncate, status.error));
        std::int64_t seconds = 0;
        std::uint32_t error = run.ScrubSeconds(seconds);
        if (error == 0) error = static_cast<std::uint32_t>(file.SetTimes(seconds).error);
        if (error != 0) return failed(StepResult::Fail(ssTimes, static_cast<int>(error)));
    }
    if (const platform::Status status = platform::RemoveAt(folder, scrubbed.current, false); !status.ok())
        return failed(StepResult::Fail(ssDelete, status.error));
    scrubbed.letter.Release();
    report.LeftInPlace = false;
    run.DeletedFrom(folder, info.device);
    run.NoteNames(report, folder, info.device);
    if (options.scrubFreedName) (void)ScrubFreedName(folder.Descriptor(), scrubbed.name.size());
    run.Deleted(report);
    // The data is gone, but an attribute that stayed readable must not be called done.
    if (!scrubbed.attributes.ok()) return run.Fail(report, scrubbed.attributes);
    report.Outcome = soDone;
    return run.Emit(report);
}

TShredOutcome ShredEntry(ShredRun& run, const EntryRef& entry, const EntryOptions& options) {
    ScrubbedEntry scrubbed;
    TShredOutcome outcome = soFailed;
    if (!ShredEntryToScrubbed(run, entry, options, scrubbed, outcome)) return outcome;
    RenameScrubbed(run, entry.folder, scrubbed);
    // The folder on disk holds the scrubbed name and not the old one by the time the entry is
    // cut and goes. A folder that cannot be synced still loses the entry; the old name may then
    // stay readable in the journal for a while, as with any delete.
    if (scrubbed.renamed) (void)platform::SyncFolderHandle(entry.folder);
    return RemoveScrubbed(run, entry.folder, scrubbed, options);
}

bool ResolveNamed(ShredRun& run, const std::string& item, NamedItem& named, TShredOutcome& outcome) {
    TShredReport report;
    report.Path = item;
    report.LeftInPlace = true;
    const auto fail = [&](const StepResult& result) {
        outcome = run.Fail(report, result);
        return false;
    };
    if (item.empty()) return fail(StepResult::Fail(ssBadInput, ENOENT, "no item was named"));

    // Made absolute once: the walk's paths, the cluster rounding and the commands all need it.
    std::string path = item;
    if (path.front() != platform::kSeparator) {
        std::string current;
        if (const platform::Status status = platform::CurrentFolder(current); !status.ok())
            return fail(StepResult::Fail(ssOpen, status.error));
        path = platform::JoinPath(current, path);
    }
    bool trailing = false;
    while (path.size() > 1 && path.back() == platform::kSeparator) {
        path.pop_back();
        trailing = true;
    }
    const std::string asTyped = path;
    std::string name = platform::NamePart(path);
    if (name.empty() || name == "." || name == "..") {
        // "." and ".." cannot be renamed or removed as names: the folder they stand for is meant.
        if (const platform::Status status = platform::ResolvedPath(path, path); !status.ok())
            return fail(StepResult::Fail(ssOpen, status.error));
        name = platform::NamePart(path);
        trailing = true;
    }
    report.Path = path;
    const auto refuseRoot = [&] {
        return fail(StepResult::Fail(ssRefusedKind, 0, "the root of the system is never erased"));
    };
    if (path == "/" || name.empty()) return refuseRoot();

    named.folderPath = platform::FolderPart(path);
    named.name = name;
    named.trailingSeparator = trailing;
    if (const platform::Status status = platform::OpenFolderPath(named.folderPath, named.parent); !status.ok())
        return fail(StepResult::Fail(ssOpen, status.error));
    if (const platform::Status status = platform::StatAt(named.parent, name, named.info); !status.ok())
        return fail(StepResult::Fail(ssOpen, status.error));
    report.Kind = named.info.kind;

    // The kernel's own files are no one's data: looked at through a path descriptor only, since
    // even opening one for reading may have an effect.
    {
        platform::EntryInfo pathOnly = named.info;
        pathOnly.kind = EntryKind::Other;
        platform::File look;
        std::uint64_t magic = 0;
        if (platform::OpenToLookAt(named.parent, name, pathOnly, look).ok() &&
            platform::FileSystemMagicOf(look.Descriptor(), magic).ok()) {
            if (const char* pseudo = PseudoFileSystemName(magic))
                return fail(StepResult::Fail(ssRefusedKind, 0, std::string("on a pseudo file system (") + pseudo +
                                                                   "): its entries are the kernel's, never written or removed"));
        }
    }

    if (named.info.kind == EntryKind::Directory) {
        // By identity as well: a bind mount of the root, or a path through other links, is the root.
        platform::Folder root;
        platform::EntryInfo rootInfo;
        if (platform::OpenFolderPath("/", root).ok() && platform::StatOf(root.Descriptor(), rootInfo).ok() &&
            rootInfo.SameEntry(named.info))
            return refuseRoot();
    } else if (trailing && named.info.kind == EntryKind::Symlink) {
        // "link/" names what the link points to; the walk never follows a link, so neither the
        // link nor its target is taken for the other.
        std::string target;
        if (platform::ResolvedPath(asTyped + "/", target).ok() && target == "/") return refuseRoot();
        return fail(StepResult::Fail(ssBadInput, ENOTDIR,
                                     "names a link with a trailing '/': name the link itself, or the folder it points to"));
    }
    return true;
}

TShredOutcome TShredder::ShredItem(const std::string& Item, bool SegmentOnly, bool Silent, bool OverwriteOnly) {
    // Nothing named, nothing done.
    if (Item.empty()) return soDone;
    ShredRun run(*this);
    NamedItem named;
    TShredOutcome outcome = soFailed;
    if (!ResolveNamed(run, Item, named, outcome)) return outcome;
    if (named.info.kind == EntryKind::Directory) return ShredTree(run, named, Silent, true);

    TShredReport report;
    report.Path = named.Path();
    report.Kind = named.info.kind;
    report.LeftInPlace = true;
    // A regular file named as a folder is not what the user meant to name.
    if (named.trailingSeparator) return run.Fail(report, StepResult::Fail(ssBadInput, ENOTDIR));
    // A raw device is reached through OverwriteItem alone.
    if (RefusedKind(named.info.kind))
        return run.Fail(report, StepResult::Fail(ssRefusedKind, 0, "a device node or an unknown kind of entry"));

    if (FileDirUseInt) {
        EntryOptions options;
        options.segmentOnly = SegmentOnly;
        options.silent = Silent;
        options.overwriteOnly = OverwriteOnly;
        options.scrubFreedName = true;
        return ShredEntry(run, named.Ref(), options);
    }
    // The command writes the file as our own overwrite would: the same refusal stands before it.
    if (const std::string inUse = run.Uses().EntryInUse(named.parent, named.name, named.info); !inUse.empty())
        return run.Fail(report, StepResult::Fail(ssRefusedKind, 0, inUse));
    // The file is left to the command, with its read-only attribute cleared as for our own overwrite.
    (void)platform::ClearReadOnlyAt(named.parent, named.name, named.info);
    if (StartExternalCommand(ExtFileExe, report.Path) != soDone)
        return run.Fail(report, StepResult::Fail(ssCommand, 0, "the file command could not be started"));
    report.Outcome = soDone;
    return run.Emit(report);
}

}  // namespace vantor
