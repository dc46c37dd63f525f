// Whole drives from the command line. The listing shows what the erase would refuse and why; the
// erase takes every drive named at once, each on its own worker, and prints one report a drive.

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

std::string OrDash(const std::string& text) { return text.empty() ? "-" : DisplayPath(text); }

void PrintTable(const std::vector<Drive>& drives) {
    std::vector<std::vector<std::string>> rows{{"DRIVE", "SIZE", "TRANSPORT", "MODEL", "SERIAL", "STATE"}};
    for (const Drive& drive : drives) {
        const std::string refusal = DriveRefusal(drive);
        // A loop device has no model: the file behind it is what tells it apart.
        const std::string model = drive.backingFile.empty() ? OrDash(drive.model) : DisplayPath(drive.backingFile);
        rows.push_back({DisplayPath(drive.path), HumanBytes(drive.size), OrDash(drive.transport), model,
                        OrDash(drive.serial), refusal.empty() ? "free" : "refused: " + DisplayPath(refusal)});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

std::string ProgressText(const std::vector<TDriveJob>& jobs) {
    std::string line;
    for (const TDriveJob& job : jobs) {
        const TDriveProgress& progress = *job.Progress;
        const std::uint64_t total = progress.Total;
        const int percent = total == 0 ? 0 : static_cast<int>(progress.Done * 100 / total);
        std::string phase = progress.Finished    ? "over"
                            : progress.Finishing ? job.Finish == TDriveFinish::Zero ? "zeroing" : "discarding"
                            : progress.Verifying ? "verifying"
                                                 : "pass " + std::to_string(progress.Pass) + "/" + std::to_string(progress.Passes);
        if (!line.empty()) line += "  |  ";
        line += job.Chosen.name + ": " + phase + (progress.Finished ? "" : " " + std::to_string(percent) + "%");
    }
    return line;
}

}  // namespace

int ListDrivesCommand(const Options& options, Output& output) {
    const std::vector<Drive> drives = platform::ListDrives();
    if (options.json) {
        for (const Drive& drive : drives) output.Json(DriveListJson(drive));
    } else {
        PrintTable(drives);
    }
    return 0;
}

bool NamesWholeDrive(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
    const std::optional<Drive> drive = platform::DriveOf(st.st_rdev);
    return drive && drive->device == st.st_rdev;
}

bool EraseDrivePaths(const Options& options, Output& output, bool showProgress, const TShredder& configured,
                     const std::vector<std::string>& paths, const std::function<void(const TShredReport&)>& deliver) {
    const TDriveFinish finish = options.finish == "zero"      ? TDriveFinish::Zero
                                : options.finish == "discard" ? TDriveFinish::Discard
                                                              : TDriveFinish::None;
    std::vector<TDriveJob> jobs;
    std::set<dev_t> named;
    bool allFound = true;
    for (const std::string& path : paths) {
        struct stat st {};
        std::optional<Drive> drive;
        if (stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) drive = platform::DriveOf(st.st_rdev);
        if (!drive || drive->device != st.st_rdev) {
            TShredReport report;
            report.Path = path;
            report.Kind = platform::EntryKind::BlockDevice;
            report.Outcome = soFailed;
            report.Step = ssChanged;
            report.Reason = "no longer the node of a whole drive";
            report.LeftInPlace = true;
            deliver(report);
            allFound = false;
            continue;
        }
        if (!named.insert(drive->device).second) continue;
        TDriveJob job;
        job.Chosen = std::move(*drive);
        job.Finish = finish;
        jobs.push_back(std::move(job));
    }

    // Reports are printed in the order the drives were named, each as soon as those before it are
    // over, so that the record lists them alike from run to run; all from this thread.
    std::mutex reportsMutex;
    std::map<dev_t, TShredReport> reports;
    std::size_t delivered = 0;
    const auto deliverReady = [&] {
        const std::lock_guard lock(reportsMutex);
        for (; delivered < jobs.size(); ++delivered) {
            const auto report = reports.find(jobs[delivered].Chosen.device);
            if (report == reports.end()) break;
            deliver(report->second);
        }
    };
    TShredder settings = configured;
    settings.OnItemReport = [&](TShredder&, const TShredReport& report) {
        const std::lock_guard lock(reportsMutex);
        if (report.Drive) reports.emplace(report.Drive->device, report);
    };
    // The drives' progress is drawn here, one line for all of them; the file erase's line is not theirs.
    settings.OnStartingFileOverwritePass = nullptr;
    settings.OnStartingVerify = nullptr;
    std::thread workers([&] { EraseDrives(settings, jobs); });
    const auto allOver = [&] {
        return std::all_of(jobs.begin(), jobs.end(), [](const TDriveJob& job) { return job.Progress->Finished.load(); });
    };
    while (!allOver()) {
        deliverReady();
        if (showProgress) output.Progress(ProgressText(jobs));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    workers.join();
    if (showProgress) output.Progress("");
    deliverReady();
    return allFound && std::all_of(jobs.begin(), jobs.end(), [](const TDriveJob& job) { return job.Report.Outcome == soDone; });
}

}  // namespace vantor::cli
