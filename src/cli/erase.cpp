// The erase over every PATH: each through the engine, every item printed from its report.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

#include "cli/disk.h"
#include "cli/drives.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/signals.h"
#include "engine/storage.h"
#include "engine/walk_plan.h"

namespace vantor::cli {

namespace {

using platform::EntryKind;

struct Tally {
    std::uint64_t done = 0;
    std::uint64_t failed = 0;
    std::uint64_t interrupted = 0;
    std::uint64_t notStarted = 0;  // of the failed and interrupted: never reached, left untouched
    std::uint64_t bytes = 0;
};

// One erase over all PATHs. Every item's result is printed from its report as it comes; where the
// engine sent none during a call (it threw), one is made from the outcome, so that no PATH goes
// unreported.
class Eraser {
public:
    Eraser(const Options& options, Output& output, report::ErasureRecord* record)
        : options_(options), output_(output), record_(record) {
        ConfigureShredder(shredder_, options);
        shredder_.IntVerify = options.verify;
        shredder_.IntTrimAfterErase = !options.noTrim;
        shredder_.FilesInFlight = options.jobs;
        // The user named every item to be destroyed: one that cannot be is no reason to leave
        // the others, as with rm -r.
        shredder_.ContinueAfterFailure = true;
        if (options.segment) {
            shredder_.IntSegmentOffset = options.segment->offset;
            shredder_.IntSegmentLength = options.segment->length;
        }
        shredder_.OnNotice = [this](TShredder&, const std::string& notice) { Notice(notice); };
        shredder_.OnItemReport = [this](TShredder&, const TShredReport& report) {
            ++reportsInCall_;
            // A mounted device is the usual reason for a busy one; say so.
            if (report.Kind == EntryKind::BlockDevice && report.Error == EBUSY) {
                TShredReport busy = report;
                busy.Reason = "mounted or in use (" + report.Reason + ")";
                Deliver(busy);
            } else {
                Deliver(report);
            }
        };
    }

    // The erase's own plan, before anything is touched: the progress totals, and with
    // --require-in-place the storage verdict of every item that would be overwritten. False when
    // the erase must not begin.
    bool Prepare(bool showProgress) {
        if (!showProgress && !options_.requireInPlace) return true;
        TPlanOptions plan;
        plan.Keep = options_.keep;
        plan.Segment = options_.segment.has_value();
        plan.Device = options_.device;
        if (options_.requireInPlace) plan.Judge = &storage_;
        plan.Cancelled = [] { return CancelSignal() != 0; };
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
        std::uint64_t unreachable = 0;
        for (const std::string& path : options_.paths) {
            BeginPath(path);
            PlanErase(currentEngine_, plan, [&](const TPlannedItem& item) {
                if (item.Action != TPlannedAction::Overwrite && item.Action != TPlannedAction::OverwriteDelete) return;
                ++files;
                bytes += WrittenPerPass(item.Size) * static_cast<std::uint64_t>(PhasesPerItem());
                if (!options_.requireInPlace || !item.Judged || item.Storage != svNotReachable) return;
                ++unreachable;
                TShredReport report;
                report.Path = item.Path;
                report.Kind = item.Kind;
                report.Size = item.Size;
                report.Outcome = soFailed;
                report.Step = ssRefusedKind;
                report.Reason = "not reachable in place, and --require-in-place was given";
                report.LeftInPlace = true;
                report.Storage = item.Storage;
                report.StorageReason = item.StorageReason;
                Deliver(report);
            });
        }
        if (unreachable != 0) {
            output_.Status("nothing was touched: " + Counted(unreachable, "item cannot", "items cannot") +
                           " be reached in place on their storage");
            return false;
        }
        if (showProgress) ShowProgress(files, bytes);
        return true;
    }

    int Run(bool showProgress) {
        const auto start = std::chrono::steady_clock::now();
        if (record_) *record_ = report::BeginRecord(shredder_);
        bool allDone = Prepare(showProgress);
        if (allDone) {
            allDone = EraseWholeDrives(showProgress) && allDone;
            for (const std::string& path : options_.paths) {
                if (drivePaths_.count(path) != 0) continue;
                allDone = ErasePath(path) && allDone;
                SayNotStarted(path);
            }
        }
        if (progress_) progress_->Finish();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        const int signal = CancelSignal();
        const int status = signal != 0 ? 128 + signal : (allDone && tally_.failed == 0 ? 0 : 1);
        Summarize(elapsed, status);
        if (record_) report::EndRecord(*record_);
        return status;
    }

private:
    // Each verified pass is read back whole: the progress line counts it as one more pass.
    std::int32_t PhasesPerItem() const {
        const std::int32_t passes = shredder_.PassTotal();
        return passes + (options_.verify == vmAllPasses ? passes : options_.verify == vmLastPass ? 1 : 0);
    }

    void ShowProgress(std::uint64_t files, std::uint64_t bytes) {
        progress_ = std::make_unique<ProgressLine>(output_, files, bytes);
        shredder_.ProgressFactory = [this] { return progress_->MakeView(PhasesPerItem()); };
        shredder_.OnStartingFileOverwritePass = [this](TShredder&, const std::string& item, std::int32_t pass,
                                                       std::int32_t total) {
            progress_->StartPass(Displayed(item), pass, total, false);
        };
        shredder_.OnStartingVerify = [this](TShredder&, const std::string& item, std::int32_t pass,
                                            std::int32_t total) {
            progress_->StartPass(Displayed(item), pass, total, true);
        };
    }

    void BeginPath(const std::string& typed) {
        currentTyped_ = typed;
        currentEngine_ = AbsolutePath(typed);
        pathStorage_.reset();
        notStartedInPath_ = 0;
    }

    void Notice(const std::string& notice) {
        output_.Notice(notice);
        if (record_) {
            const std::lock_guard lock(recordMutex_);
            record_->Notices.push_back(notice);
        }
    }

    // One warning per file system and cause, however many of its items share them: the reports
    // carry no mount id, so the file system is the one of the PATH being erased (the walk never
    // leaves it), looked up once per PATH.
    void WarnAboutStorage(const TShredReport& report) {
        if (report.Storage == svInPlace || (report.Storage == svUnknown && report.StorageReason.empty())) return;
        if (!pathStorage_) pathStorage_ = storage_.AssessPath(currentEngine_);
        const auto key = std::make_tuple(pathStorage_->MountId, pathStorage_->Device, report.Storage, report.StorageReason);
        if (!warned_.insert(key).second) return;
        std::string where = pathStorage_->MountPoint.empty() ? DisplayPath(currentTyped_) : DisplayPath(pathStorage_->MountPoint);
        if (!pathStorage_->FileSystemType.empty()) where += " (" + pathStorage_->FileSystemType + ")";
        output_.Warning(where + ": " + StorageVerdictName(report.Storage) + ": " + report.StorageReason);
    }
    // Names that may stay readable are said once per file system and reason, like the storage.
    void WarnAboutNames(const TShredReport& report) {
        if (!report.NamesMayRemain) return;
        if (!pathStorage_) pathStorage_ = storage_.AssessPath(currentEngine_);
        if (!namesWarned_.emplace(pathStorage_->MountId, pathStorage_->Device, report.NamesReason).second) return;
        std::string where = pathStorage_->MountPoint.empty() ? DisplayPath(currentTyped_) : DisplayPath(pathStorage_->MountPoint);
        if (!pathStorage_->FileSystemType.empty()) where += " (" + pathStorage_->FileSystemType + ")";
        output_.Warning(where + ": names may remain: " + report.NamesReason);
    }
    std::uint64_t WrittenPerPass(std::uint64_t size) const {
        if (!options_.segment) return size;
        if (options_.segment->offset >= size) return 0;
        return std::min(options_.segment->length, size - options_.segment->offset);
    }

    // Reports name the path the engine was given; the user reads the one typed.
    std::string Displayed(const std::string& enginePath) const {
        return AsTyped(enginePath, currentEngine_, currentTyped_);
    }

    void Deliver(TShredReport report) {
        // A segment that lies past the end of a file names nothing of it: nothing was written,
        // and the user must not read that the segment is gone.
        if (report.Segment && report.Outcome == soDone && report.BytesOverwritten == 0 && report.Size != 0) {
            report.Outcome = soFailed;
            report.Step = ssBadInput;
            report.Reason = "the segment lies past the end of the file: nothing was written";
        }
        if (record_) {
            const std::lock_guard lock(recordMutex_);
            report::AddItem(*record_, report);
        }
        WarnAboutStorage(report);
        WarnAboutNames(report);
        report.Path = Displayed(report.Path);
        switch (report.Outcome) {
            case soDone: ++tally_.done; break;
            case soInterrupted: ++tally_.interrupted; break;
            default: ++tally_.failed; break;
        }
        if (report.Step == ssNotStarted) ++tally_.notStarted, ++notStartedInPath_;
        tally_.bytes += report.BytesOverwritten;
        output_.Item(report);
    }

    // One engine call for `enginePath`; a report is made from its outcome when the engine sent
    // none during the call (it threw).
    template <typename Call>
    TShredOutcome Engine(const std::string& enginePath, EntryKind kind, Call call) {
        reportsInCall_ = 0;
        TShredOutcome outcome = soFailed;
        std::string error;
        try {
            outcome = call();
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (reportsInCall_ == 0) Deliver(FromOutcome(enginePath, kind, outcome, error));
        return outcome;
    }

    static TShredReport FromOutcome(const std::string& path, EntryKind kind, TShredOutcome outcome,
                                    const std::string& error) {
        TShredReport report;
        report.Path = path;
        report.Kind = kind;
        report.Outcome = outcome;
        if (outcome == soDone) return report;
        report.Step = ssOther;
        report.Reason = !error.empty() ? error : outcome == soInterrupted ? "interrupted" : "not erased";
        report.LeftInPlace = platform::KindOf(path) != EntryKind::Missing;
        return report;
    }

    void Refuse(const std::string& enginePath, EntryKind kind, TShredStep step, const std::string& reason) {
        TShredReport report;
        report.Path = enginePath;
        report.Kind = kind;
        report.Outcome = step == ssNotStarted ? soInterrupted : soFailed;
        report.Step = step;
        report.Reason = reason;
        report.LeftInPlace = kind != EntryKind::Missing;
        Deliver(report);
    }

    // The root of the system, mount points, device nodes and entries that change under the walk
    // are the engine's to refuse: it reports each, as the dry run lists them.
    bool ErasePath(const std::string& typed) {
        BeginPath(typed);
        const std::string& path = currentEngine_;
        const EntryKind kind = platform::KindOf(path);
        const bool segmentOnly = options_.segment.has_value();
        if (CancelSignal() != 0) {
            Refuse(path, kind, ssNotStarted, "the erase was interrupted before it reached this PATH");
            return false;
        }
        if (kind == EntryKind::BlockDevice) {
            if (!options_.device) {
                Refuse(path, kind, ssRefusedKind, "a block device is erased only with --device");
                return false;
            }
            if (!options_.finish.empty()) {
                Refuse(path, kind, ssBadInput, "--finish applies to whole drives; this is a partition or another block device");
                return false;
            }
            // The device node stays: only the data behind it is destroyed.
            return Engine(path, kind, [&] { return shredder_.OverwriteItem(path, segmentOnly, true, nullptr, true); }) ==
                   soDone;
        }
        if (kind == EntryKind::Directory && segmentOnly) {
            // Said as the engine says it, so that the root reads the same with every option.
            if (IsSystemRoot(path)) Refuse(path, kind, ssRefusedKind, "the root of the system is never erased");
            else Refuse(path, kind, ssBadInput, "--segment applies to files only");
            return false;
        }
        if (kind == EntryKind::Directory && options_.keep)
            return Engine(path, kind, [&] { return shredder_.OverwriteFolder(path, true); }) == soDone;
        return Engine(path, kind, [&] { return shredder_.ShredItem(path, segmentOnly, true, options_.keep); }) ==
               soDone;
    }

    // With --device, the PATHs that name whole drives are erased together, each on a worker of
    // its own, before the rest; their reports join the others' (and the one record of the run).
    bool EraseWholeDrives(bool showProgress) {
        // A segment names part of a device: only the one-device path writes no more than that.
        if (!options_.device || options_.segment) return true;
        std::vector<std::string> drives;
        for (const std::string& path : options_.paths) {
            if (NamesWholeDrive(path) && drivePaths_.insert(path).second) drives.push_back(path);
        }
        if (drives.empty()) return true;
        return EraseDrivePaths(options_, output_, showProgress, shredder_, drives, [this](const TShredReport& report) {
            BeginPath(report.Path);
            Deliver(report);
        });
    }

    // The items of a PATH that a stopped erase never reached are one line together; -v lists each.
    void SayNotStarted(const std::string& typed) {
        if (notStartedInPath_ == 0) return;
        output_.Failure(typed, ShredStepName(ssNotStarted),
                        std::to_string(notStartedInPath_) + (notStartedInPath_ == 1 ? " item" : " items") +
                            " left in place, untouched");
    }

    void Summarize(double elapsed, int status) {
        const std::uint64_t items = tally_.done + tally_.failed + tally_.interrupted;
        if (options_.verbose || progress_) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "%llu done, %llu failed, %llu interrupted (%llu not started); %s overwritten in %.1f s",
                          static_cast<unsigned long long>(tally_.done), static_cast<unsigned long long>(tally_.failed),
                          static_cast<unsigned long long>(tally_.interrupted),
                          static_cast<unsigned long long>(tally_.notStarted), HumanBytes(tally_.bytes).c_str(), elapsed);
            // Asked for with -v it is part of the output; otherwise it ends the progress line.
            if (options_.verbose) output_.Info(line);
            else output_.Status(line);
        }
        if (!output_.JsonWanted()) return;
        nlohmann::ordered_json summary = {{"type", "summary"},
                                  {"items", items},
                                  {"done", tally_.done},
                                  {"failed", tally_.failed},
                                  {"interrupted", tally_.interrupted},
                                  {"not_started", tally_.notStarted},
                                  {"bytes_overwritten", tally_.bytes},
                                  {"elapsed_seconds", elapsed},
                                  {"exit_status", status}};
        output_.Json(summary);
    }

    const Options& options_;
    Output& output_;
    report::ErasureRecord* record_;
    std::mutex recordMutex_;
    TShredder shredder_;
    StorageCheck storage_;
    std::optional<StorageAssessment> pathStorage_;  // of the PATH being erased, once asked for
    std::set<std::tuple<std::uint64_t, std::uint64_t, TStorageVerdict, std::string>> warned_;
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::string>> namesWarned_;
    std::unique_ptr<ProgressLine> progress_;
    Tally tally_;
    std::string currentTyped_;
    std::string currentEngine_;
    std::uint64_t reportsInCall_ = 0;
    std::uint64_t notStartedInPath_ = 0;
    std::set<std::string> drivePaths_;  // PATHs erased as whole drives
};

}  // namespace

void ConfigureShredder(TShredder& shredder, const Options& options) {
    shredder.IntMethod = options.method;
    shredder.IntPasses = options.passes.value_or(1);
    shredder.OnCheckForUserCancel = [](TShredder&, bool& cancelled) { cancelled = cancelled || CancelSignal() != 0; };
}

int EraseAll(const Options& options, Output& output, bool showProgress, report::ErasureRecord* record) {
    Eraser eraser(options, output, record);
    return eraser.Run(showProgress);
}

}  // namespace vantor::cli
