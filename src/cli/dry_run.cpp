// --dry-run: the erase job's own plan, listed; nothing is opened for writing. What the erase would
// refuse is listed as refused, with its reason, and nothing below a refused folder is listed.

#include <cstdio>
#include <set>
#include <tuple>

#include "cli/disk.h"
#include "cli/output.h"
#include "cli/run.h"
#include "cli/typed_paths.h"
#include "engine/erase_job.h"
#include "engine/storage.h"

namespace vantor::cli {

namespace {

// Only these two actions write over an entry's data, so only they get a storage verdict, in the
// text line and in the JSON.
bool Overwritten(TPlannedAction action) {
    return action == TPlannedAction::Overwrite || action == TPlannedAction::OverwriteDelete;
}

}  // namespace

int DryRun(const Options& options, Output& output) {
    // The job is built from the same options a real erase would use, and only its Plan is run,
    // which lists entries without writing.
    TEraseJob job(JobOptions(options), options.paths);
    TypedPaths paths(options.paths);
    // Holds the storage warnings already given, keyed by mount id, device, verdict and reason.
    // Each distinct combination is warned once, so a thousand files on one mount with one reason
    // yield a single warning.
    std::set<std::tuple<std::uint64_t, std::uint64_t, TStorageVerdict, std::string>> warned;
    job.Plan([&](const TPlannedItem& item) {
        // The plan names absolute paths; the user reads the spelling typed.
        const std::optional<std::size_t> index = paths.IndexOf(item.Path);
        // A path that is one of the typed PATHs keeps the user's spelling; any other path keeps
        // the plan's absolute form, as used for the warning's location.
        const std::string typed = index ? paths.Typed(*index) : item.Path;
        const std::string shown = paths.Displayed(item.Path);
        // Warns only for judged entries whose verdict is not in place and that carry a reason.
        // emplace returns false when this same warning was already printed.
        if (item.Judged && item.Storage != svInPlace && !item.StorageReason.empty() &&
            warned.emplace(item.MountId, item.Device, item.Storage, item.StorageReason).second) {
            // Names the mount point when the plan knows it, or the typed path otherwise, followed
            // by the file system type if one is known.
            std::string where = item.MountPoint.empty() ? DisplayPath(typed) : DisplayPath(item.MountPoint);
            if (!item.FileSystemType.empty()) where += " (" + item.FileSystemType + ")";
            output.Warning(where + ": " + StorageVerdictName(item.Storage) + ": " + DisplayText(item.StorageReason));
        }
        const bool refused = item.Action == TPlannedAction::Refuse;
        // A refused entry is never overwritten, so its verdict column shows "-", like any other
        // entry that is not written.
        const bool judged = item.Judged && Overwritten(item.Action);
        // The fixed columns are 13, 10, 18 and 18 characters wide; snprintf keeps the text within
        // the buffer, and the path follows unpadded.
        char line[96];
        std::snprintf(line, sizeof line, "%-13s %10s  %-18s %-18s ", KindName(item.Kind), HumanBytes(item.Size).c_str(),
                      PlannedActionName(item.Action), judged ? StorageVerdictName(item.Storage) : "-");
        std::string text = line + DisplayPath(shown);
        // A refusal adds the step that refused and its reason.
        if (refused) text += "  (" + std::string(ShredStepName(item.Step)) + ": " + DisplayPath(item.Reason) + ")";
        if (item.HoldsWhatStays) text += "  (holds what the erase leaves)";
        if (!item.Firmware.empty()) text += "  (" + item.Firmware + ", then the whole drive read back)";
        output.Info(text);
        // The JSON object carries the same facts as the text line: step and reason appear only for
        // refused entries, and storage only for judged ones.
        if (output.JsonWanted()) {
            nlohmann::ordered_json object = {{"type", "entry"}};
            AddPathFields(object, shown);
            object["kind"] = KindName(item.Kind);
            object["size"] = item.Size;
            object["action"] = PlannedActionName(item.Action);
            if (refused) {
                object["step"] = ShredStepName(item.Step);
                object["reason"] = item.Reason;
            }
            if (!item.Firmware.empty()) object["firmware_erase"] = item.Firmware;
            if (judged) {
                object["storage"] = StorageVerdictName(item.Storage);
                object["storage_reason"] = item.StorageReason;
            }
            output.Json(object);
        }
    });
    const TPlanTotals& totals = job.PlanTotals();
    // Bytes written over all passes; for example, 2 GB per pass with 3 passes gives 6 GB.
    const std::uint64_t toWrite = totals.BytesPerPass * static_cast<std::uint64_t>(job.PassTotal());
    output.Info(std::to_string(totals.Files) + " files (" + HumanBytes(totals.Bytes) + "), " +
                std::to_string(totals.Folders) + " folders, " + std::to_string(totals.OtherNames) + " other names, " +
                std::to_string(totals.Refused) + " refused or missing; " + HumanBytes(toWrite) + " to write in " +
                Counted(static_cast<std::uint64_t>(job.PassTotal()), "pass", "passes") + "; nothing was changed");
    if (output.JsonWanted()) {
        output.Json({{"type", "summary"}, {"dry_run", true}, {"files", totals.Files}, {"folders", totals.Folders},
                     {"other_names", totals.OtherNames}, {"refused", totals.Refused}, {"bytes", totals.Bytes},
                     {"bytes_to_write", toWrite}, {"passes", job.PassTotal()}});
    }
    // The status is 0 only when nothing is refused or missing, and 1 otherwise.
    return totals.Refused == 0 ? 0 : 1;
}

}  // namespace vantor::cli
