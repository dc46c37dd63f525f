// --dry-run: the erase's own plan, listed; nothing is opened for writing. What the erase would
// refuse is listed as refused, with its reason, and nothing below a refused folder is listed.

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <set>
#include <tuple>

#include "cli/disk.h"
#include "cli/drives.h"
#include "cli/output.h"
#include "cli/run.h"
#include "engine/drive_erase.h"
#include "engine/storage.h"
#include "engine/walk_plan.h"
#include "platform/drives.h"

namespace vantor::cli {

namespace {

using platform::EntryKind;

bool Overwritten(TPlannedAction action) {
    return action == TPlannedAction::Overwrite || action == TPlannedAction::OverwriteDelete;
}

// What the drive erase would refuse a whole drive for now (mounted, swap, the running system...);
// the plan walk knows nothing of a drive's users, so without this a mounted drive would be listed
// as overwritten.
std::string DriveRefusalOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || !NamesWholeDrive(path)) return {};
    const std::optional<platform::Drive> drive = platform::DriveOf(st.st_rdev);
    return drive ? DriveRefusal(*drive) : std::string();
}

}  // namespace

int DryRun(const Options& options, Output& output) {
    TShredder shredder;
    shredder.IntMethod = options.method;
    shredder.IntPasses = options.passes.value_or(1);
    StorageCheck storage;
    TPlanOptions plan;
    plan.Keep = options.keep;
    plan.Segment = options.segment.has_value();
    plan.Device = options.device;
    plan.Judge = &storage;
    std::set<std::tuple<std::uint64_t, std::uint64_t, TStorageVerdict, std::string>> warned;
    std::uint64_t files = 0, folders = 0, others = 0, bytes = 0, refused = 0;
    for (const std::string& path : options.paths) {
        const std::string absolute = AbsolutePath(path);
        // Folders that hold a refused item: the erase leaves them, so the listing must not say
        // they would be removed. The walk visits a folder after everything inside it.
        std::set<std::string> holdingRefused;
        PlanErase(absolute, plan, [&](TPlannedItem item) {
            // The plan names absolute paths; the user reads the spelling typed.
            const std::string shown = AsTyped(item.Path, absolute, path);
            if (Overwritten(item.Action) && item.Judged && item.Storage == svNotReachable && options.requireInPlace) {
                item.Action = TPlannedAction::Refuse;
                item.Step = ssRefusedKind;
                item.Reason = "not reachable in place, and --require-in-place was given";
            }
            if (item.Judged && item.Storage != svInPlace && !item.StorageReason.empty() &&
                warned.emplace(item.MountId, item.Device, item.Storage, item.StorageReason).second) {
                std::string where = item.MountPoint.empty() ? DisplayPath(path) : DisplayPath(item.MountPoint);
                if (!item.FileSystemType.empty()) where += " (" + item.FileSystemType + ")";
                output.Warning(where + ": " + StorageVerdictName(item.Storage) + ": " + item.StorageReason);
            }
            if (options.device && item.Kind == EntryKind::BlockDevice && Overwritten(item.Action)) {
                if (std::string refusal = DriveRefusalOf(item.Path); !refusal.empty()) {
                    item.Action = TPlannedAction::Refuse;
                    item.Step = ssRefusedKind;
                    item.Reason = std::move(refusal);
                }
            }
            const bool refusedItem = item.Action == TPlannedAction::Refuse;
            const bool holds = item.Action == TPlannedAction::RemoveFolder && holdingRefused.count(item.Path) != 0;
            if (holds) item.Action = TPlannedAction::Keep;
            if (refusedItem || holds) {
                for (std::string folder = platform::StripTrailingSeparator(platform::FolderPart(item.Path));
                     folder.size() >= platform::StripTrailingSeparator(absolute).size() && holdingRefused.insert(folder).second;
                     folder = platform::StripTrailingSeparator(platform::FolderPart(folder))) {
                }
            }
            if (refusedItem) ++refused;
            else if (Overwritten(item.Action) || item.Kind == EntryKind::Regular) ++files, bytes += item.Size;
            else if (item.Kind == EntryKind::Directory) ++folders;
            else ++others;
            const bool judged = item.Judged && Overwritten(item.Action);
            char line[96];
            std::snprintf(line, sizeof line, "%-13s %10s  %-18s %-18s ", KindName(item.Kind), HumanBytes(item.Size).c_str(),
                          PlannedActionName(item.Action), judged ? StorageVerdictName(item.Storage) : "-");
            std::string text = line + DisplayPath(shown);
            if (refusedItem) text += "  (" + std::string(ShredStepName(item.Step)) + ": " + DisplayPath(item.Reason) + ")";
            if (holds) text += "  (holds what the erase leaves)";
            output.Info(text);
            if (output.JsonWanted()) {
                nlohmann::ordered_json object = {{"type", "entry"}};
                AddPathFields(object, shown);
                object["kind"] = KindName(item.Kind);
                object["size"] = item.Size;
                object["action"] = PlannedActionName(item.Action);
                if (refusedItem) {
                    object["step"] = ShredStepName(item.Step);
                    object["reason"] = item.Reason;
                }
                if (judged) {
                    object["storage"] = StorageVerdictName(item.Storage);
                    object["storage_reason"] = item.StorageReason;
                }
                output.Json(object);
            }
        });
    }
    const std::uint64_t toWrite = bytes * static_cast<std::uint64_t>(shredder.PassTotal());
    output.Info(std::to_string(files) + " files (" + HumanBytes(bytes) + "), " + std::to_string(folders) +
                " folders, " + std::to_string(others) + " other names, " + std::to_string(refused) +
                " refused or missing; " + HumanBytes(toWrite) + " to write in " +
                Counted(static_cast<std::uint64_t>(shredder.PassTotal()), "pass", "passes") + "; nothing was changed");
    if (output.JsonWanted()) {
        output.Json({{"type", "summary"}, {"dry_run", true}, {"files", files}, {"folders", folders},
                     {"other_names", others}, {"refused", refused}, {"bytes", bytes}, {"bytes_to_write", toWrite},
                     {"passes", shredder.PassTotal()}});
    }
    return refused == 0 ? 0 : 1;
}

}  // namespace vantor::cli
