// --dry-run: the first walk alone, listed; nothing is opened for writing.

#include <cstdio>
#include <set>
#include <utility>

#include "cli/disk.h"
#include "cli/output.h"
#include "cli/run.h"
#include "cli/walk.h"
#include "engine/storage.h"

namespace vantor::cli {

namespace {

using platform::EntryKind;

// What the erase would do with an entry.
const char* PlannedAction(const WalkEntry& entry, bool named, const Options& options) {
    switch (entry.kind) {
        case EntryKind::Regular: return options.keep ? "overwrite" : "overwrite, delete";
        case EntryKind::Directory: return options.keep ? "keep" : "remove";
        case EntryKind::Symlink:
        case EntryKind::Fifo:
        case EntryKind::Socket: return options.keep ? "keep" : "remove name";
        case EntryKind::BlockDevice: return named && options.device ? "overwrite" : "refuse";
        case EntryKind::Missing: return "missing";
        default: return "refuse";
    }
}

}  // namespace

int DryRun(const Options& options, Output& output) {
    TShredder shredder;
    shredder.IntMethod = options.method;
    shredder.IntPasses = options.passes.value_or(1);
    StorageCheck storage;
    std::set<std::pair<TStorageVerdict, std::string>> warned;
    std::uint64_t files = 0, folders = 0, others = 0, bytes = 0, refused = 0;
    for (const std::string& path : options.paths) {
        const std::string absolute = AbsolutePath(path);
        WalkItem(absolute, [&](const WalkEntry& entry) {
            const std::string shown = path + entry.path.substr(absolute.size());
            std::string action = PlannedAction(entry, entry.path == absolute, options);
            // What would be overwritten is judged as the erase would judge it, before any pass.
            StorageAssessment verdict;
            const bool overwritten = entry.kind == EntryKind::Regular || entry.kind == EntryKind::BlockDevice;
            if (overwritten && action != "refuse") {
                verdict = storage.AssessPath(entry.path);
                if (verdict.Verdict == svNotReachable && options.requireInPlace) action = "refuse";
                const std::string reason = verdict.Summary();
                if (verdict.Verdict != svInPlace && !reason.empty() && warned.emplace(verdict.Verdict, reason).second) {
                    std::string where = verdict.MountPoint.empty() ? DisplayPath(path) : DisplayPath(verdict.MountPoint);
                    if (!verdict.FileSystemType.empty()) where += " (" + verdict.FileSystemType + ")";
                    output.Warning(where + ": " + StorageVerdictName(verdict.Verdict) + ": " + reason);
                }
            }
            if (action == "refuse" || action == "missing") ++refused;
            else if (entry.kind == EntryKind::Regular || entry.kind == EntryKind::BlockDevice) ++files, bytes += entry.size;
            else if (entry.kind == EntryKind::Directory) ++folders;
            else ++others;
            char line[96];
            std::snprintf(line, sizeof line, "%-13s %10s  %-18s %-18s ", KindName(entry.kind),
                          HumanBytes(entry.size).c_str(), action.c_str(),
                          overwritten ? StorageVerdictName(verdict.Verdict) : "-");
            output.Info(line + DisplayPath(shown));
            if (output.JsonWanted()) {
                nlohmann::ordered_json object = {{"type", "entry"}};
                AddPathFields(object, shown);
                object["kind"] = KindName(entry.kind);
                object["size"] = entry.size;
                object["action"] = action;
                if (overwritten) {
                    object["storage"] = StorageVerdictName(verdict.Verdict);
                    object["storage_reason"] = verdict.Summary();
                }
                output.Json(object);
            }
        });
    }
    const std::uint64_t toWrite = bytes * static_cast<std::uint64_t>(shredder.PassTotal());
    output.Info(std::to_string(files) + " files (" + HumanBytes(bytes) + "), " + std::to_string(folders) +
                " folders, " + std::to_string(others) + " other names, " + std::to_string(refused) +
                " refused or missing; " + HumanBytes(toWrite) + " to write in " +
                std::to_string(shredder.PassTotal()) + " pass(es); nothing was changed");
    if (output.JsonWanted()) {
        output.Json({{"type", "summary"}, {"dry_run", true}, {"files", files}, {"folders", folders},
                     {"other_names", others}, {"refused", refused}, {"bytes", bytes}, {"bytes_to_write", toWrite},
                     {"passes", shredder.PassTotal()}});
    }
    return refused == 0 ? 0 : 1;
}

}  // namespace vantor::cli
