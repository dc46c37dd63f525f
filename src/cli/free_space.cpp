// --free-space FOLDER: the free space of the folder's file system wiped, after the work folders an
// earlier, killed wipe left there are removed.

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "cli/disk.h"
#include "cli/output.h"
#include "cli/run.h"
#include "cli/signals.h"
#include "engine/free_space.h"
#include "engine/storage.h"

namespace vantor::cli {

namespace {

std::string Clock(double seconds) {
    if (seconds < 0) return "--:--";
    const auto total = static_cast<long long>(seconds + 0.5);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", total / 60, total % 60);
    return buffer;
}

std::string StatusLine(const FreeSpaceStatus& status) {
    switch (status.Phase) {
        case FreeSpacePhase::Filling: {
            std::string line = "filling";
            if (status.Passes > 1) line += " (pass " + std::to_string(status.Pass) + "/" + std::to_string(status.Passes) + ")";
            line += ": " + HumanBytes(status.BytesWritten) + "/" + HumanBytes(status.BytesToWrite) + " written  " +
                    HumanBytes(status.FreeBytesLeft) + " free  " +
                    HumanBytes(static_cast<std::uint64_t>(status.BytesPerSecond)) + "/s  " +
                    Clock(status.SecondsLeft) + " left";
            if (status.Full) line += "  (file system full)";
            return line;
        }
        case FreeSpacePhase::Names:
        {
            std::string line = "names: " + std::to_string(status.NamesCreated) + "/" +
                               std::to_string(status.NamesBound) + " created";
            if (status.JournalRounds > 0)
                line += ", journal round " + std::to_string(status.JournalRoundsDone) + "/" +
                        std::to_string(status.JournalRounds);
            return line;
        }
        case FreeSpacePhase::Deleting: return "deleting the fill and name files";
        case FreeSpacePhase::Trimming: return "trimming the free space";
        case FreeSpacePhase::Finished: break;
    }
    return {};
}

}  // namespace

int WipeFreeSpaceOf(const Options& options, Output& output, bool showProgress, report::ErasureRecord* record) {
    const auto start = std::chrono::steady_clock::now();
    const std::string& typed = options.freeSpace;
    const std::string folder = AbsolutePath(typed);
    TShredder shredder;
    ConfigureShredder(shredder, options);
    if (record) {
        *record = report::BeginRecord(shredder);
        record->Operation = "free-space wipe";
    }
    const auto notice = [&](const std::string& text) {
        output.Notice(text);
        if (record) record->Notices.push_back(text);
    };

    // What a wipe killed earlier left would otherwise keep the disk full.
    int removed = 0;
    // A folder that is missing or no folder is the wipe's own failure to report, once.
    if (const platform::Status cleaned = CleanLeftoverFreeSpaceWork(folder, &removed);
        !cleaned.ok() && cleaned.error != ENOENT && cleaned.error != ENOTDIR)
        output.Warning(DisplayPath(typed) + ": a work folder left by an earlier wipe could not be removed: " +
                       SystemErrorText(cleaned.error));
    if (removed > 0) notice("removed " + Counted(removed, "work folder", "work folders") + " left by an earlier wipe");

    std::uint64_t done = 0, failed = 0, interrupted = 0;
    // The report is shown once the wipe has returned: a signal that came in its last moments
    // makes it an interrupted wipe, never a done one.
    TShredReport result;
    bool reported = false;
    shredder.OnItemReport = [&](TShredder&, const TShredReport& item) {
        result = item;
        reported = true;
    };
    FreeSpaceProgress progress;
    if (showProgress) {
        progress.OnStatus = [&](const FreeSpaceStatus& status) { output.Progress(StatusLine(status)); };
    }
    if (!options.noTrim) {
        // A trim refused is said, never a failure of the wipe: the free space was wiped all the same.
        progress.TrimAfterWipe = [&](const std::string& wiped) {
            StorageCheck storage;
            const TrimResult trim = storage.TrimAfterErase(storage.AssessPath(wiped));
            if (trim.Attempted) notice(trim.Reason);
            return platform::Status::Ok();
        };
    }

    TShredOutcome outcome = soFailed;
    try {
        outcome = WipeFreeSpace(shredder, folder, progress);
    } catch (const std::exception& e) {
        output.Failure(typed, ShredStepName(ssCommand), e.what());
        ++failed;
    }
    if (showProgress) output.Progress(std::string());

    const int signal = CancelSignal();
    if (reported) {
        if (signal != 0 && result.Outcome == soDone) {
            result.Outcome = soInterrupted;
            result.Step = ssCancelled;
            result.LeftInPlace = true;
            result.Reason = "interrupted by signal " + std::to_string(signal) + " as the wipe ended";
        }
        outcome = result.Outcome;
        if (record) record->Items.push_back(result);
        TShredReport shown = result;
        if (shown.Path.compare(0, folder.size(), folder) == 0) shown.Path = typed + shown.Path.substr(folder.size());
        ++(result.Outcome == soDone ? done : result.Outcome == soInterrupted ? interrupted : failed);
        output.Item(shown);
    }
    if (record) report::EndRecord(*record);

    const int status = signal != 0 ? 128 + signal : outcome == soDone && failed == 0 ? 0 : 1;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The verdict is part of the result: what the wipe could not reach is said wherever it is
    // shown, not only in the machine-readable forms.
    char head[160];
    std::snprintf(head, sizeof head, "free space of %s: %s in %.1f s", DisplayPath(typed).c_str(),
                  outcome == soDone ? "wiped" : OutcomeName(outcome), elapsed);
    std::string line = head;
    if (reported) {
        line += std::string("; storage: ") + StorageVerdictName(result.Storage);
        if (!result.StorageReason.empty()) line += ": " + result.StorageReason;
    }
    output.Info(line);
    if (output.JsonWanted()) {
        output.Json({{"type", "summary"}, {"free_space", true}, {"items", done + failed + interrupted},
                     {"done", done}, {"failed", failed}, {"interrupted", interrupted},
                     {"elapsed_seconds", elapsed}, {"exit_status", status}});
    }
    return status;
}

}  // namespace vantor::cli
