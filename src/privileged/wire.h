#pragma once
// What the privileged helper and its callers say to each other: one JSON object per line. A
// report goes back whole, so that the window and the record read a drive erased by the helper as
// one erased in the caller's own process.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/drive_erase.h"
#include "engine/erase_job.h"
#include "engine/report.h"
#include "platform/drives.h"

namespace vantor::privileged {

// The helper's two actions, each with its own polkit action (pkexec tells them apart by the
// first argument).
inline constexpr const char* kJournalAction = "journal";
inline constexpr const char* kDrivesAction = "drives";
// The helper's first line once pkexec has started it: consent was given.
inline constexpr const char* kReady = "ready";

nlohmann::json ReportToWire(const TShredReport& report);
TShredReport ReportFromWire(const nlohmann::json& wire);

// What identifies a drive as the user saw it. The helper takes only the device number from it,
// finds the drive itself, and compares the rest.
nlohmann::json DriveToWire(const platform::Drive& drive);
platform::Drive DriveFromWire(const nlohmann::json& wire);

// The options of a drive erase the helper accepts: the method, its passes, the read-back, the
// last step and the drive's own erase. Nothing that names a program or a path.
nlohmann::json DriveOptionsToWire(const TEraseOptions& options);
TEraseOptions DriveOptionsFromWire(const nlohmann::json& wire);

// One drive's progress, and back into the atomics of a TDriveProgress.
nlohmann::json ProgressToWire(const platform::Drive& drive, const TDriveProgress& progress);
void ProgressFromWire(const nlohmann::json& wire, TDriveProgress& progress);

}  // namespace vantor::privileged
