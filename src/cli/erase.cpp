// The erase over every PATH: the engine's erase job does the work and the counting; this prints
// every item from its report as it comes, the warnings once per file system, and the summary.

#include <unistd.h>

#include <chrono>
#include <map>
#include <cstdio>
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
#include "cli/typed_paths.h"
#include "engine/erase_job.h"
#include "engine/storage.h"
#include "privileged/helper_client.h"

namespace vantor::cli {

namespace {

using platform::EntryKind;

// Runs one erase of the typed PATHs on a single job and turns the job's callbacks into output. The
// lambdas installed here and in Run capture this, so they are only valid while this object lives;
// it owns job_, which keeps them together.
class Eraser {
public:
    // job_ is built from the engine options that JobOptions derives, and paths_ from the same PATH
    // list, so both agree on each item's index. record_ may be null, and every use of it checks
    // for that first.
    Eraser(const Options& options, Output& output, report::ErasureRecord* record)
        : options_(options), output_(output), record_(record), paths_(options.paths),
          job_(JobOptions(options), options.paths) {
        // The job polls this to stop early: any nonzero CancelSignal() means a signal has arrived.
        job_.Cancelled = [] { return CancelSignal() != 0; };
        // Each notice is printed and also kept in the record, so the report holds the same notices
        // the user saw.
        job_.OnNotice = [this](const std::string& notice) {
            output_.Notice(notice);
            if (record_) record_->Notices.push_back(notice);
        };
        // Deliver takes its own copy of the report, so it can rewrite Path for display without
        // touching the job's report.
        job_.OnItem = [this](const TShredReport& report) { Deliver(report); };
        // Drive progress is drawn only after ShowProgress has set progressWanted_. Without
        // progress shown, these updates are dropped.
        job_.OnDrivesProgress = [this](const std::vector<TDriveJob>& jobs) {
            if (progressWanted_) output_.Progress(DrivesProgressText(jobs));
        };
    }

    // Configure is installed before the record reads job_.Shredder() and before the job runs. The
    // record is begun before the erase and ended after the summary, so the summary's figures are
    // already final when it closes.
    int Run(bool showProgress) {
        const auto start = std::chrono::steady_clock::now();
        job_.Configure = [this, showProgress](TShredder& shredder) {
            // Only root may write a journal home: for anyone else the privileged helper does it,
            // with the consent polkit asks for, once a deletion needs it.
            if (geteuid() != 0) shredder.JournalHelper = std::make_shared<privileged::HelperJournal>();
            if (showProgress) ShowProgress(shredder);
        };
        if (record_) *record_ = report::BeginRecord(job_.Shredder());
        // The plan comes first when its figures are shown or its judgement decides.
        const TEraseResult result = job_.Run(showProgress || options_.requireInPlace);
        // The progress line is finished and then cleared with an empty string before the
        // not-started lines and the summary are printed.
        if (progress_) progress_->Finish();
        if (progressWanted_) output_.Progress("");
        SayNotStarted();
        // This fires only when the plan found unreachable items and nothing was erased. For
        // example, with 3 unreachable items it prints "nothing was touched: 3 items cannot be
        // reached in place on their storage".
        if (job_.PlanTotals().NotReachable != 0 && job_.Totals().Erased == 0)
            output_.Status("nothing was touched: " +
                           Counted(job_.PlanTotals().NotReachable, "item cannot", "items cannot") +
                           " be reached in place on their storage");
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int signal = CancelSignal();
        // A signal gives 128 plus its number, so Ctrl-C (signal 2) gives 130. Otherwise Complete
        // and SegmentOnly give 0, and every other result gives 1.
        const int status = signal != 0 ? 128 + signal : result == TEraseResult::Complete || result == TEraseResult::SegmentOnly ? 0 : 1;
        Summarize(elapsed, status, result);
        if (record_) report::EndRecord(*record_);
        return status;
    }

private:
    // Called from Configure with the shredder that will do the work. It hooks up the progress view
    // and the start of each overwrite and verify pass.
    void ShowProgress(TShredder& shredder) {
        // The totals come from the job's plan, made before the first item.
        shredder.ProgressFactory = [this] {
            // Asked for from the workers of the files in flight, several at once.
            const std::lock_guard lock(progressMutex_);
            // The first worker to ask creates the single ProgressLine under the mutex, and later
            // workers share it. Its byte total is one pass's bytes times the phases per item: for
            // example, 1 GiB per pass with 3 phases gives 3 GiB.
            if (!progress_) {
                const TPlanTotals& plan = job_.PlanTotals();
                progress_ = std::make_unique<ProgressLine>(output_, plan.Files,
                                                           plan.BytesPerPass * static_cast<std::uint64_t>(job_.PhasesPerItem()));
            }
            return progress_->MakeView(job_.PhasesPerItem());
        };
        // The last argument tells StartPass whether this is an overwrite pass (false) or a verify
        // pass (true). Until the first view has been asked for, progress_ is null and the call is
        // skipped.
        shredder.OnStartingFileOverwritePass = [this](TShredder&, const std::string& item, std::int32_t pass,
                                                      std::int32_t total) {
            if (progress_) progress_->StartPass(paths_.Displayed(item), pass, total, false);
        };
        shredder.OnStartingVerify = [this](TShredder&, const std::string& item, std::int32_t pass, std::int32_t total) {
            if (progress_) progress_->StartPass(paths_.Displayed(item), pass, total, true);
        };
        // A progress line is drawn once the first item asks for its view.
        progressWanted_ = true;
    }

    // Builds one segment per drive, joined by "  |  ", such as "sda: pass 1/3 42%  |  sdb: over".
    // The phase is chosen in a fixed order: finished, firmware, finishing, verifying, then pass.
    // The percent is whole-number division, and a zero total shows 0%.
    static std::string DrivesProgressText(const std::vector<TDriveJob>& jobs) {
        std::string line;
        for (const TDriveJob& job : jobs) {
            const TDriveProgress& progress = *job.Progress;
            const std::uint64_t total = progress.Total;
            const int percent = total == 0 ? 0 : static_cast<int>(progress.Done * 100 / total);
            std::string phase = progress.Finished    ? "over"
                                : progress.Firmware  ? "drive erasing itself"
                                : progress.Finishing ? job.Finish == TDriveFinish::Zero ? "zeroing" : "discarding"
                                : progress.Verifying ? "verifying"
                                                     : "pass " + std::to_string(progress.Pass) + "/" + std::to_string(progress.Passes);
            if (!line.empty()) line += "  |  ";
            line += job.Chosen.name + ": " + phase + (progress.Finished ? "" : " " + std::to_string(percent) + "%");
        }
        return line;
    }

    // One warning per file system and cause, however many of its items share them.
    void WarnAboutStorage(const TShredReport& report) {
        // Items that are in place raise no warning. An unknown verdict warns only when it comes
        // with a reason.
        if (report.Storage == svInPlace || (report.Storage == svUnknown && report.StorageReason.empty())) return;
        const auto [mount, device] = paths_.FileSystem(report.Path);
        // emplace returns false in .second when this file system and cause were already warned
        // about, which keeps the warning to one per key.
        if (!warned_.emplace(mount, device, report.Storage, report.StorageReason).second) return;
        output_.Warning(paths_.Where(report.Path) + ": " + StorageVerdictName(report.Storage) + ": " +
                        DisplayText(report.StorageReason));
    }
    // Like WarnAboutStorage, but the key is the file system and the reason names may remain, not a
    // storage verdict.
    void WarnAboutNames(const TShredReport& report) {
        if (!report.NamesMayRemain) return;
        const auto [mount, device] = paths_.FileSystem(report.Path);
        if (!namesWarned_.emplace(mount, device, report.NamesReason).second) return;
        output_.Warning(paths_.Where(report.Path) + ": names may remain: " + DisplayText(report.NamesReason));
    }

    // The record gets the report with the engine's path before that path is rewritten for display.
    // The warnings come before the item line.
    void Deliver(TShredReport report) {
        if (record_) report::AddItem(*record_, report);
        WarnAboutStorage(report);
        WarnAboutNames(report);
        // A never-started item is charged to a typed PATH. For a named item within range, that is
        // the job's current index; otherwise the path is looked up among the typed ones. An item
        // that matches neither is not counted.
        if (report.Step == ssNotStarted) {
            const std::size_t current = job_.CurrentItem();
            const std::optional<std::size_t> index =
                report.Named && current < options_.paths.size() ? std::optional<std::size_t>(current) : paths_.IndexOf(report.Path);
            if (index) ++notStarted_[*index];
        }
        // The item the user named reads as typed, even where the engine resolved it ("/.." as "/").
        const std::size_t index = job_.CurrentItem();
        // The typed form is used only when the engine's path is not itself one of the typed PATHs;
        // any other path goes through Displayed.
        report.Path = report.Named && index < options_.paths.size() && !paths_.IndexOf(report.Path)
                          ? options_.paths[index]
                          : paths_.Displayed(report.Path);
        output_.Item(report);
    }

    // The items of a PATH that a stopped erase never reached are one line together; -v lists each.
    void SayNotStarted() {
        // The map is ordered by PATH index, so these lines follow the order of the command line.
        // For example: "2 items left in place, untouched".
        for (const auto& [index, count] : notStarted_) {
            output_.Failure(paths_.Typed(index), ShredStepName(ssNotStarted),
                            std::to_string(count) + (count == 1 ? " item" : " items") + " left in place, untouched");
        }
    }

    // The human summary appears only with -v or when progress was shown. The JSON summary is
    // written whenever JSON is wanted, whichever of those holds.
    void Summarize(double elapsed, int status, TEraseResult result) {
        const TEraseTotals& totals = job_.Totals();
        if (options_.verbose || progressWanted_) {
            char line[128];
            std::snprintf(line, sizeof line, "; %s overwritten in %.1f s", HumanBytes(totals.BytesOverwritten).c_str(), elapsed);
            const std::string text = ResultLine(totals, job_.Options()) + line;
            // Asked for with -v it is part of the output; otherwise it ends the progress line.
            if (options_.verbose) output_.Info(text);
            else output_.Status(text);
        }
        if (!output_.JsonWanted()) return;
        // ordered_json keeps the keys in the order written here. Keys beginning with named_ count
        // the typed PATHs; the others count every item found under them.
        nlohmann::ordered_json summary = {{"type", "summary"},
                                          {"result", EraseResultName(result)},
                                          {"named", totals.Named},
                                          {"erased", totals.Erased},
                                          {"segments", totals.Segments},
                                          {"not_found", totals.NotFound},
                                          {"named_failed", totals.Failed},
                                          {"named_interrupted", totals.Interrupted},
                                          {"named_not_started", totals.NotStarted},
                                          {"items", totals.Entries},
                                          {"done", totals.EntriesDone},
                                          {"failed", totals.EntriesFailed},
                                          {"interrupted", totals.EntriesInterrupted},
                                          {"not_started", totals.EntriesNotStarted},
                                          {"bytes_overwritten", totals.BytesOverwritten},
                                          {"elapsed_seconds", elapsed},
                                          {"exit_status", status}};
        output_.Json(summary);
    }

    // A reference: the Options passed to EraseAll must outlive the Eraser.
    const Options& options_;
    Output& output_;
    report::ErasureRecord* record_;
    TypedPaths paths_;
    TEraseJob job_;
    // Guards only the creation of progress_ in the progress factory, which the workers of several
    // files may call at once.
    std::mutex progressMutex_;
    std::unique_ptr<ProgressLine> progress_;
    bool progressWanted_ = false;
    // Storage warnings already printed, keyed by mount, device, verdict and reason.
    std::set<std::tuple<std::uint64_t, std::uint64_t, TStorageVerdict, std::string>> warned_;
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::string>> namesWarned_;
    // Typed PATH index mapped to how many of its items were never started.
    std::map<std::size_t, std::uint64_t> notStarted_;
};

}  // namespace

// Turns the parsed options into the engine's erase options. Passes default to 1 when --passes was
// not given. A --finish value other than "zero" or "discard" means no finish. A firmware name that
// FirmwareAskNamed does not recognise falls back to Strongest, and an empty one asks for no
// firmware erase at all.
TEraseOptions JobOptions(const Options& options) {
    TEraseOptions job;
    job.Method = options.method;
    job.Passes = options.passes.value_or(1);
    job.Keep = options.keep;
    if (options.segment) job.Segment = TSegment{options.segment->offset, options.segment->length};
    job.Device = options.device;
    job.Finish = options.finish == "zero"      ? TDriveFinish::Zero
                 : options.finish == "discard" ? TDriveFinish::Discard
                                               : TDriveFinish::None;
    if (!options.firmware.empty()) job.Firmware = FirmwareAskNamed(options.firmware).value_or(TFirmwareAsk::Strongest);
    job.Verify = options.verify;
    job.FilesInFlight = options.jobs;
    job.RequireInPlace = options.requireInPlace;
    job.Trim = !options.noTrim;
    // The user named every item to be destroyed: one that cannot be is no reason to leave the
    // others, as with rm -r.
    job.ContinueAfterFailure = true;
    return job;
}

// Sets the shredder's method and pass count the same way JobOptions does. The cancel check ORs the
// signal into the flag it is given, so a cancel that is already set stays set.
void ConfigureShredder(TShredder& shredder, const Options& options) {
    shredder.IntMethod = options.method;
    shredder.IntPasses = options.passes.value_or(1);
    shredder.OnCheckForUserCancel = [](TShredder&, bool& cancelled) { cancelled = cancelled || CancelSignal() != 0; };
}

// The entry point for erasing PATHs. The exit status it returns is the one Run computed.
int EraseAll(const Options& options, Output& output, bool showProgress, report::ErasureRecord* record) {
    Eraser eraser(options, output, record);
    return eraser.Run(showProgress);
}

}  // namespace vantor::cli
