#pragma once
// What the privileged helper does as root, on nothing but what it finds itself: a mounted ext4
// file system found by its device number, and drives found by theirs.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace vantor::privileged {

// Writes home (and with `zeroOut` zeroes) the journal of the mounted ext4 file system whose
// device number is `device`: found in the mount table, opened at a mount point, and checked to be
// that device and ext4 before the call. ENOENT when no such file system is mounted.
platform::Status CheckpointMounted(std::uint64_t device, bool zeroOut);

// Answers the journal requests read from `in` until its end, one JSON line each.
void ServeJournal(const std::function<bool(std::string&)>& readLine, const std::function<void(const std::string&)>& writeLine);

// Erases the drives of `request` with the engine's job: each drive is found again by its device
// number (the caller's path is never used), and the job checks that it is still the drive the
// user saw. Reports, notices and progress go out through `writeLine`; `cancelled` is polled.
void ServeDriveErase(const nlohmann::json& request, const std::function<void(const std::string&)>& writeLine,
                     const std::function<bool()>& cancelled);

}  // namespace vantor::privileged
