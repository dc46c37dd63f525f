// The erase job: what the user named, refused or planned or erased by one set of rules, each item
// reported once, counted once.

#include "engine/erase_job.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "engine/storage.h"
#include "platform/drives.h"
#include "platform/platform.h"

namespace vantor {

namespace {

using platform::EntryKind;

bool Overwritten(TPlannedAction action) {
    return action == TPlannedAction::Overwrite || action == TPlannedAction::OverwriteDelete;
}

// The engine measures a file's slack by asking the file system of an absolute path; a relative
// one would leave the slack unwritten. Links in it stay the user's own: nothing is resolved.
std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == platform::kSeparator) return path;
    std::string cwd;
    if (!platform::CurrentFolder(cwd).ok()) return path;
    return platform::JoinPath(cwd, path);
}

// The path the engine reports the named item under: trailing separators dropped, and "." or ".."
// as the folder they stand for.
std::string ReportedPathOf(const std::string& absolute) {
    std::string path = absolute;
    while (path.size() > 1 && path.back() == platform::kSeparator) path.pop_back();
    const std::string name = platform::NamePart(path);
    if (name.empty() || name == "." || name == "..") {
        std::string resolved;
        if (platform::ResolvedPath(path, resolved).ok()) return resolved;
    }
    return path;
}

bool IsSystemRoot(const std::string& path) {
    std::string resolved;
    return platform::ResolvedPath(path, resolved).ok() && resolved == "/";
}

constexpr const char* kNotReachableReason = "not reachable in place, and --require-in-place was given";

}  // namespace

bool NamesWholeDrive(const std::string& path) { return platform::WholeDriveAt(path).has_value(); }

struct TEraseJob::Impl {
    explicit Impl(TEraseJob& owner) : job(owner) {}

    TEraseJob& job;
    TShredder shredder;
    bool configured = false;
    StorageCheck storage;
    std::mutex delivering;
    std::string currentNamed;  // the path the engine reports the item being erased under
    std::uint64_t reportsInCall = 0;
    bool namedReported = false;
    std::set<std::string> drivePaths;  // items erased as whole drives
    std::vector<std::string> erasedFolders;  // named folders the job has reached
    std::size_t currentIndex = SIZE_MAX;

    bool Cancelled() {
        if (!job.cancelled_ && job.Cancelled && job.Cancelled()) job.cancelled_ = true;
        return job.cancelled_;
    }

    void Configure() {
        if (configured) return;
        configured = true;
        const TEraseOptions& options = job.options_;
        shredder.IntMethod = options.Method;
        shredder.IntPasses = options.Passes;
        shredder.IntVerify = options.Verify;
        shredder.IntTrimAfterErase = options.Trim;
        shredder.FilesInFlight = options.FilesInFlight;
        shredder.ContinueAfterFailure = options.ContinueAfterFailure;
        if (options.Segment) {
            shredder.IntSegmentOffset = options.Segment->Offset;
            shredder.IntSegmentLength = options.Segment->Length;
        }
        if (job.Configure) job.Configure(shredder);
        // A check the host set as well is asked too.
        shredder.OnCheckForUserCancel = [this, own = shredder.OnCheckForUserCancel](TShredder& sender, bool& cancelled) {
            if (own) own(sender, cancelled);
            cancelled = cancelled || Cancelled();
        };
        shredder.OnNotice = [this](TShredder&, const std::string& notice) {
            if (job.OnNotice) job.OnNotice(notice);
        };
        shredder.OnItemReport = [this](TShredder&, const TShredReport& report) {
            ++reportsInCall;
            TShredReport delivered = report;
            // A mounted device is the usual reason for a busy one; say so.
            if (report.Kind == EntryKind::BlockDevice && report.Error == EBUSY)
                delivered.Reason = "mounted or in use (" + report.Reason + ")";
            Deliver(delivered);
        };
        if (job.ProgressFactory) shredder.ProgressFactory = job.ProgressFactory;
        if (job.OnStartingPass) shredder.OnStartingFileOverwritePass = job.OnStartingPass;
        if (job.OnStartingVerify) shredder.OnStartingVerify = job.OnStartingVerify;
        if (job.ProcessMessages) shredder.ProcessMessages = job.ProcessMessages;
    }

    void Deliver(TShredReport report) {
        const std::lock_guard lock(delivering);
        // A segment that lies past the end of a file names nothing of it: nothing was written,
        // and the user must not read that the segment is gone.
        if (report.Segment && report.Outcome == soDone && report.BytesOverwritten == 0 && report.Size != 0) {
            report.Outcome = soFailed;
            report.Step = ssBadInput;
            report.Reason = "the segment lies past the end of the file: nothing was written";
        }
        if (report.Segment && job.options_.Segment) {
            report.SegmentOffset = job.options_.Segment->Offset;
            report.SegmentLength = job.options_.Segment->Length;
        }
        if (!namedReported && !currentNamed.empty() && report.Path == currentNamed) {
            report.Named = true;
            namedReported = true;
        }
        job.totals_.Add(report);
        ++job.progress_.EntriesDone;
        job.progress_.BytesDone += report.BytesOverwritten;
        if (job.OnItem) job.OnItem(report);
    }

    void BeginItem(const std::string& reportedPath) {
        currentNamed = reportedPath;
        namedReported = false;
    }

    // A report of the named item that the engine never sent: its call threw, or a refusal of the
    // job's own.
    void DeliverNamed(const std::string& path, EntryKind kind, TShredOutcome outcome, TShredStep step,
                      const std::string& reason) {
        TShredReport report;
        report.Path = path;
        report.Kind = kind;
        report.Outcome = outcome;
        if (outcome != soDone) {
            report.Step = step;
            report.Reason = reason;
            report.LeftInPlace = kind != EntryKind::Missing && platform::KindOf(path) != EntryKind::Missing;
        }
        BeginItem(path);
        Deliver(report);
    }

    // What the job refuses a named item for before the engine sees it; empty when nothing.
    struct Refusal {
        TShredStep step = ssNone;
        std::string reason;
    };
    Refusal NamedRefusal(const std::string& absolute, EntryKind kind) const {
        const TEraseOptions& options = job.options_;
        if (absolute.empty()) return {ssBadInput, "no item was named"};
        if (kind == EntryKind::BlockDevice) {
            if (!options.Device) return {ssRefusedKind, "a block device is erased only with --device"};
            if (options.Finish != TDriveFinish::None && !NamesWholeDrive(absolute))
                return {ssBadInput, "--finish applies to whole drives; this is a partition or another block device"};
            if (options.Firmware != TFirmwareAsk::None && !NamesWholeDrive(absolute))
                return {ssBadInput, "--firmware applies to whole drives; this is a partition or another block device"};
            if (const std::optional<platform::Drive> drive = platform::WholeDriveAt(absolute)) {
                if (std::string refusal = DriveRefusal(*drive); !refusal.empty()) return {ssRefusedKind, refusal};
            }
        }
        // Said as the engine says it, so that the root reads the same with every option.
        if (kind == EntryKind::Directory && options.Segment && !IsSystemRoot(absolute))
            return {ssBadInput, "--segment applies to files only"};
        return {};
    }

    TFirmwareRequest FirmwareRequest() const {
        return TFirmwareRequest{job.options_.Firmware, job.DriveCommandsFor, job.FirmwarePoll};
    }

    TPlanOptions PlanOptions(bool judge) {
        TPlanOptions plan;
        plan.Keep = job.options_.Keep;
        plan.Segment = job.options_.Segment.has_value();
        plan.Device = job.options_.Device;
        plan.TopFilesOnly = job.options_.TopFilesOnly;
        if (judge) plan.Judge = &storage;
        plan.JudgeFiles = job.JudgeFiles;
        plan.Cancelled = [this] { return Cancelled(); };
        return plan;
    }

    std::uint64_t WrittenPerPass(const TPlannedItem& item) const {
        // Holes are never written: what a pass writes is the data the file system holds.
        const std::uint64_t size = item.DataBytes;
        if (!job.options_.Segment) return size;
        const TSegment& segment = *job.options_.Segment;
        if (segment.Offset >= item.Size) return 0;
        return std::min({segment.Length, item.Size - segment.Offset, size});
    }

    // Plans one named item, visiting each entry as the erase would take it.
    bool PlanItem(const std::string& typed, bool judge, const std::function<void(const TPlannedItem&)>& visit) {
        const std::string absolute = AbsolutePath(typed);
        const EntryKind kind = platform::KindOf(absolute);
        if (const Refusal refusal = NamedRefusal(absolute, kind); refusal.step != ssNone) {
            TPlannedItem planned;
            planned.Path = ReportedPathOf(absolute);
            planned.Kind = kind;
            planned.Named = true;
            planned.Action = TPlannedAction::Refuse;
            planned.Step = refusal.step;
            planned.Reason = refusal.reason;
            if (kind == EntryKind::BlockDevice) (void)platform::BlockDeviceSize(absolute, planned.Size);
            Count(planned);
            visit(planned);
            return !Cancelled();
        }
        // The drive is asked what it offers; what it does not is refused before anything is sent.
        std::string firmware;
        if (job.options_.Firmware != TFirmwareAsk::None && kind == EntryKind::BlockDevice) {
            const std::optional<platform::Drive> drive = platform::WholeDriveAt(absolute);
            const TFirmwareChoice choice = drive ? PlanFirmwareErase(*drive, FirmwareRequest()) : TFirmwareChoice{};
            if (choice.Command == TFirmwareCommand::None) {
                TPlannedItem planned;
                planned.Path = ReportedPathOf(absolute);
                planned.Kind = kind;
                planned.Named = true;
                planned.Action = TPlannedAction::Refuse;
                planned.Step = choice.Refusal.rfind("not supported", 0) == 0 ? ssNotSupported : ssFirmware;
                planned.Reason = choice.Refusal;
                (void)platform::BlockDeviceSize(absolute, planned.Size);
                Count(planned);
                visit(planned);
                return !Cancelled();
            }
            firmware = FirmwareCommandTitle(choice.Command);
        }
        // Folders that hold a refused entry stay: the plan must not say they would be removed.
        // The walk visits a folder after everything inside it.
        std::set<std::string> holdingRefused;
        const std::string root = platform::StripTrailingSeparator(absolute);
        return PlanErase(absolute, PlanOptions(judge), [&](TPlannedItem item) {
            if (job.options_.RequireInPlace && Overwritten(item.Action) && item.Judged && item.Storage == svNotReachable) {
                item.Action = TPlannedAction::Refuse;
                item.Step = ssRefusedKind;
                item.Reason = kNotReachableReason;
            }
            if (!firmware.empty() && item.Named) {
                // The drive erases itself: the host writes nothing.
                item.Firmware = firmware;
                item.DataBytes = 0;
            }
            const bool refused = item.Action == TPlannedAction::Refuse;
            // Keep mode removes no folder, but the named one says when not all of it was overwritten.
            const bool removable = item.Action == TPlannedAction::RemoveFolder ||
                                   (item.Action == TPlannedAction::Keep && item.Named && item.Kind == EntryKind::Directory);
            const bool holds = removable && holdingRefused.count(item.Path) != 0;
            if (holds) {
                item.Action = TPlannedAction::Keep;
                item.HoldsWhatStays = true;
            }
            if (refused || holds) {
                for (std::string folder = platform::StripTrailingSeparator(platform::FolderPart(item.Path));
                     folder.size() >= root.size() && holdingRefused.insert(folder).second;
                     folder = platform::StripTrailingSeparator(platform::FolderPart(folder))) {
                }
            }
            Count(item);
            visit(item);
        });
    }

    void Count(const TPlannedItem& item) {
        TPlanTotals& totals = job.planTotals_;
        if (item.Action == TPlannedAction::Refuse) {
            ++totals.Refused;
            if (item.Reason == kNotReachableReason) ++totals.NotReachable;
        } else if (Overwritten(item.Action)) {
            ++totals.Files;
            totals.Bytes += item.Size;
            totals.BytesPerPass += WrittenPerPass(item);
        } else if (item.Kind == EntryKind::Directory) {
            ++totals.Folders;
        } else if (item.Kind != EntryKind::Regular) {
            ++totals.OtherNames;
        }
    }

    // The named items that name whole drives (with Device, and no segment) and the drives chosen
    // from a listing, erased together.
    void EraseWholeDrives() {
        const TEraseOptions& options = job.options_;
        std::vector<TDriveJob> jobs;
        std::set<dev_t> named;
        std::map<dev_t, std::size_t> indexOf;
        const auto add = [&](platform::Drive drive) {
            if (!named.insert(drive.device).second) return;
            TDriveJob driveJob;
            driveJob.Chosen = std::move(drive);
            driveJob.Finish = options.Finish;
            driveJob.Firmware = FirmwareRequest();
            jobs.push_back(std::move(driveJob));
        };
        for (const platform::Drive& drive : job.Drives) add(drive);
        if (options.Device && !options.Segment) {
            for (std::size_t index = 0; index < job.items_.size(); ++index) {
                const std::string& item = job.items_[index];
                std::optional<platform::Drive> drive = platform::WholeDriveAt(AbsolutePath(item));
                // A drive that something stands in the way of is refused as a named item, in its
                // own words.
                if (!drive || !DriveRefusal(*drive).empty()) continue;
                drivePaths.insert(item);
                indexOf.emplace(drive->device, index);
                add(std::move(*drive));
            }
        }
        if (jobs.empty()) return;

        // Reports go out in the order the drives were named, each as soon as those before it are
        // over, so that a record lists them alike from run to run; all from this thread.
        std::mutex reportsMutex;
        std::map<dev_t, TShredReport> reports;
        std::size_t delivered = 0;
        const auto deliverReady = [&] {
            std::vector<TShredReport> ready;
            {
                const std::lock_guard lock(reportsMutex);
                for (; delivered < jobs.size(); ++delivered) {
                    const auto report = reports.find(jobs[delivered].Chosen.device);
                    if (report == reports.end()) break;
                    ready.push_back(report->second);
                }
            }
            for (TShredReport& report : ready) {
                const auto index = report.Drive ? indexOf.find(report.Drive->device) : indexOf.end();
                currentIndex = index != indexOf.end() ? index->second : SIZE_MAX;
                BeginItem(report.Path);
                Deliver(std::move(report));
            }
        };
        TShredder settings = shredder;
        settings.OnItemReport = [&](TShredder&, const TShredReport& report) {
            const std::lock_guard lock(reportsMutex);
            if (report.Drive) reports.emplace(report.Drive->device, report);
        };
        // The drives' progress is the host's to draw from their jobs; a file's pass line is not theirs.
        settings.OnStartingFileOverwritePass = nullptr;
        settings.OnStartingVerify = nullptr;
        // The host is served every 100 ms, and the job ends as soon as the last drive is over: a
        // plain sleep between two looks added up to its whole length to every drive erase.
        std::mutex overMutex;
        std::condition_variable overChanged;
        bool over = false;
        std::thread workers([&] {
            EraseDrives(settings, jobs);
            const std::lock_guard lock(overMutex);
            over = true;
            overChanged.notify_all();
        });
        for (;;) {
            deliverReady();
            if (Cancelled())
                for (TDriveJob& one : jobs) one.Progress->Cancel = true;
            if (job.OnDrivesProgress) job.OnDrivesProgress(jobs);
            if (shredder.ProcessMessages) shredder.ProcessMessages();
            std::unique_lock lock(overMutex);
            if (overChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return over; })) break;
        }
        workers.join();
        if (job.OnDrivesProgress) job.OnDrivesProgress(jobs);
        deliverReady();
    }

    // One engine call for a named item; its report is made from the outcome when the engine sent
    // none (it threw).
    template <typename Call>
    void Engine(const std::string& absolute, EntryKind kind, Call call) {
        reportsInCall = 0;
        BeginItem(ReportedPathOf(absolute));
        TShredOutcome outcome = soFailed;
        std::string error;
        try {
            outcome = call();
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (reportsInCall == 0 || !namedReported) {
            // A folder whose walk reported only what is inside it, or a call that threw: the named
            // item still gets its own line, so that it is counted once.
            if (reportsInCall != 0 && outcome == soDone) {
                TShredReport report;
                report.Path = currentNamed;
                report.Kind = kind;
                report.Outcome = soDone;
                report.LeftInPlace = platform::KindOf(currentNamed) != EntryKind::Missing;
                Deliver(report);
                return;
            }
            DeliverNamed(currentNamed, kind, outcome, ssOther,
                         !error.empty() ? error : outcome == soInterrupted ? "interrupted" : "not erased");
        }
    }

    // A named item that lies inside a folder erased earlier in this job, and is gone now: it went
    // with that folder.
    std::string ErasedWith(const std::string& path) const {
        for (const std::string& folder : erasedFolders) {
            const std::string root = platform::StripTrailingSeparator(folder);
            if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                (root == "/" || path[root.size()] == platform::kSeparator))
                return folder;
        }
        return {};
    }

    void EraseItem(const std::string& typed, bool existed) {
        const std::string absolute = AbsolutePath(typed);
        const EntryKind kind = platform::KindOf(absolute);
        const TEraseOptions& options = job.options_;
        if (kind == EntryKind::Missing && existed && !options.Keep) {
            if (const std::string folder = ErasedWith(ReportedPathOf(absolute)); !folder.empty()) {
                TShredReport report;
                report.Path = ReportedPathOf(absolute);
                report.Kind = EntryKind::Missing;
                report.Outcome = soDone;
                report.Reason = "erased with " + folder + ", named before it";
                BeginItem(report.Path);
                Deliver(report);
                return;
            }
        }
        if (kind == EntryKind::Directory) erasedFolders.push_back(ReportedPathOf(absolute));
        if (Cancelled()) {
            DeliverNamed(ReportedPathOf(absolute), kind, soInterrupted, ssNotStarted,
                         "the erase was interrupted before it reached this item");
            return;
        }
        if (const Refusal refusal = NamedRefusal(absolute, kind); refusal.step != ssNone) {
            DeliverNamed(ReportedPathOf(absolute), kind, soFailed, refusal.step, refusal.reason);
            return;
        }
        const bool segmentOnly = options.Segment.has_value();
        if (kind == EntryKind::BlockDevice) {
            // The device node stays: only the data behind it is destroyed.
            Engine(absolute, kind, [&] { return shredder.OverwriteItem(absolute, segmentOnly, options.Silent, nullptr, true); });
            return;
        }
        if (kind == EntryKind::Directory && options.Keep) {
            Engine(absolute, kind, [&] { return shredder.OverwriteFolder(absolute, options.Silent); });
            return;
        }
        if (kind == EntryKind::Directory && options.TopFilesOnly) {
            Engine(absolute, kind, [&] { return shredder.ShredFolderFiles(absolute, options.Silent); });
            return;
        }
        Engine(absolute, kind, [&] { return shredder.ShredItem(absolute, segmentOnly, options.Silent, options.Keep); });
    }

    // Whether the job stops here: after a failure, unless asked to go on.
    bool Stops() const {
        const TEraseTotals& totals = job.totals_;
        return !job.options_.ContinueAfterFailure &&
               (totals.Failed + totals.NotFound + totals.Interrupted + totals.NotStarted) != 0;
    }
};

TEraseJob::TEraseJob(TEraseOptions options, std::vector<std::string> items)
    : impl_(std::make_unique<Impl>(*this)), options_(std::move(options)), items_(std::move(items)) {}

TEraseJob::~TEraseJob() = default;

std::size_t TEraseJob::CurrentItem() const { return impl_->currentIndex; }

TShredder& TEraseJob::Shredder() {
    impl_->Configure();
    return impl_->shredder;
}

std::int32_t TEraseJob::PassTotal() const {
    TShredder probe;
    probe.IntMethod = options_.Method;
    probe.IntPasses = options_.Passes;
    return probe.PassTotal();
}

std::int32_t TEraseJob::PhasesPerItem() const {
    const std::int32_t passes = PassTotal();
    return passes + (options_.Verify == vmAllPasses ? passes : options_.Verify == vmLastPass ? 1 : 0);
}

bool TEraseJob::Plan(const std::function<void(const TPlannedItem&)>& visit, bool judge) {
    impl_->Configure();
    planTotals_ = TPlanTotals{};
    for (const std::string& item : items_) {
        if (!impl_->PlanItem(item, judge, visit)) return false;
    }
    return true;
}

TEraseResult TEraseJob::Run(bool planFirst) {
    impl_->Configure();
    totals_ = TEraseTotals{};
    std::vector<TPlannedItem> unreachable;
    if (planFirst || options_.RequireInPlace) {
        const bool planned = Plan(
            [&](const TPlannedItem& item) {
                if (item.Action == TPlannedAction::Refuse && item.Reason == kNotReachableReason) unreachable.push_back(item);
            },
            options_.RequireInPlace);
        progress_.BytesTotal = planTotals_.BytesPerPass * static_cast<std::uint64_t>(PhasesPerItem());
        progress_.EntriesTotal = planTotals_.Files + planTotals_.Folders + planTotals_.OtherNames + planTotals_.Refused;
        if (!planned) cancelled_ = true;
    }
    if (!unreachable.empty()) {
        // Nothing is touched: every item that cannot be reached in place is named, and the others
        // were not started.
        std::set<std::string> reported;
        for (const TPlannedItem& item : unreachable) {
            TShredReport report;
            report.Path = item.Path;
            report.Kind = item.Kind;
            report.Size = item.Size;
            report.Outcome = soFailed;
            report.Step = ssRefusedKind;
            report.Reason = item.Reason;
            report.LeftInPlace = true;
            report.Storage = item.Storage;
            report.StorageReason = item.StorageReason;
            impl_->BeginItem(item.Named ? item.Path : std::string());
            impl_->Deliver(report);
            if (item.Named) reported.insert(item.Path);
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            impl_->currentIndex = i;
            const std::string path = ReportedPathOf(AbsolutePath(items_[i]));
            if (reported.count(path) != 0) continue;
            impl_->DeliverNamed(path, platform::KindOf(path), soFailed, ssNotStarted,
                                "not started: nothing is touched while an item cannot be reached in place");
        }
        return ResultOf(totals_, cancelled_);
    }

    // What was there when the job began: an item found missing later may have gone with a folder
    // named before it.
    std::vector<bool> existed;
    for (const std::string& item : items_) existed.push_back(platform::KindOf(AbsolutePath(item)) != EntryKind::Missing);
    impl_->EraseWholeDrives();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string& item = items_[i];
        impl_->currentIndex = i;
        if (impl_->drivePaths.count(item) != 0) continue;
        if (impl_->Stops()) {
            const std::string absolute = AbsolutePath(item);
            impl_->DeliverNamed(ReportedPathOf(absolute), platform::KindOf(absolute), soFailed, ssNotStarted,
                                "not started: the erase stopped at an earlier item");
            continue;
        }
        impl_->EraseItem(item, existed[i]);
    }
    (void)impl_->Cancelled();
    return ResultOf(totals_, cancelled_);
}

}  // namespace vantor
