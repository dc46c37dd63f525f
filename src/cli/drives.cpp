// Whole drives from the command line: the listing shows what the erase would refuse and why (the
// erase itself is the engine's erase job).

#include "cli/drives.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "cli/output.h"
#include "engine/drive_erase.h"
#include "platform/drives.h"

namespace vantor::cli {

namespace {

using platform::Drive;

// Builds one --json object per drive. "type" comes first, then the path fields AddPathFields
// writes, then the rest merged in by update, so ordered_json keeps that key order. The device
// shows as "major:minor". refusal is JSON null when DriveRefusal gives an empty string, and its
// text otherwise.
nlohmann::ordered_json DriveListJson(const Drive& drive) {
    nlohmann::ordered_json uses = nlohmann::ordered_json::array();
    for (const platform::DriveUse& use : drive.uses)
        uses.push_back({{"kind", platform::DriveUseKindName(use.kind)}, {"what", use.what}});
    const platform::FirmwareErase firmware = platform::FirmwareEraseOf(drive);
    const std::string refusal = DriveRefusal(drive);
    nlohmann::ordered_json object = {{"type", "drive"}};
    AddPathFields(object, drive.path);
    object.update(nlohmann::ordered_json{
        {"name", drive.name},
        {"device", std::to_string(major(drive.device)) + ":" + std::to_string(minor(drive.device))},
        {"size", drive.size},
        {"model", drive.model},
        {"serial", drive.serial},
        {"vendor", drive.vendor},
        {"transport", drive.transport},
        {"rotational", drive.rotational},
        {"removable", drive.removable},
        {"read_only", drive.readOnly},
        {"discard", drive.discard},
        {"backing_file", drive.backingFile},
        {"holds_system", drive.holdsSystem},
        {"uses", uses},
        {"refusal", refusal.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(refusal)},
        {"firmware_erase", {{"known", firmware.known}, {"supported", firmware.supported}, {"reason", firmware.reason}}},
    });
    return object;
}

// Empty fields print as "-", so a blank model or serial still leaves text in its column; non-empty
// text goes through DisplayPath.
std::string OrDash(const std::string& text) { return text.empty() ? "-" : DisplayPath(text); }

void PrintTable(const std::vector<Drive>& drives) {
    // The header is the first row, so the column widths below are measured over it as well as over
    // every drive.
    std::vector<std::vector<std::string>> rows{{"DRIVE", "SIZE", "TRANSPORT", "MODEL", "SERIAL", "STATE"}};
    for (const Drive& drive : drives) {
        const std::string refusal = DriveRefusal(drive);
        // A loop device has no model: the file behind it is what tells it apart.
        const std::string model = drive.backingFile.empty() ? OrDash(drive.model) : DisplayPath(drive.backingFile);
        rows.push_back({DisplayPath(drive.path), HumanBytes(drive.size), OrDash(drive.transport), model,
                        OrDash(drive.serial), refusal.empty() ? "free" : "refused: " + DisplayPath(refusal)});
    }
    // Each column's width is its longest cell in bytes, header included.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Each cell is padded to its column width plus two spaces. The last cell gets no
            // padding, so lines carry no trailing blanks; for example, a 5-character DRIVE in a
            // 12-wide column gets 9 spaces after it.
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
    // Flushed so that the whole table is written out before the command returns.
    std::fflush(stdout);
}

}  // namespace

// Returns 0 whatever the drives hold: a refused drive is listed with its reason, not counted as a
// failure. With --json, each drive becomes one object through Output and no table is printed.
int ListDrivesCommand(const Options& options, Output& output) {
    const std::vector<Drive> drives = platform::ListDrives();
    if (options.json) {
        for (const Drive& drive : drives) output.Json(DriveListJson(drive));
    } else {
        PrintTable(drives);
    }
    return 0;
}

}  // namespace vantor::cli
