#pragma once
// Whole drives erased: each one opened once, exclusively, and checked to be the drive the user
// chose before the first byte is written; the method's passes through the engine's device
// overwrite; an optional last step that hands every block back to the device (zero-out or
// discard) and a read-back of what the device must now hold. Several drives run at once, each on
// a worker of its own with its own progress and its own report.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/firmware_erase.h"
#include "engine/report.h"
#include "engine/shredder.h"
#include "platform/drives.h"

namespace vantor {

enum class TDriveFinish : std::uint8_t {
    None,
    Zero,     // BLKZEROOUT: the device writes (or unmaps to) zeros over all of it
    Discard,  // BLKSECDISCARD where the device takes it, else BLKDISCARD
};

// "zero", "discard"; "" for None.
const char* DriveFinishName(TDriveFinish finish);

// Why a drive cannot be erased now (its uses, its refusal), or empty when nothing stands in the
// way. Read-only drives and drives without a medium are refused as well.
std::string DriveRefusal(const platform::Drive& drive);

// One drive's erase as it goes, read from any thread while a worker writes it.
struct TDriveProgress {
    std::atomic<std::uint64_t> Done{0};   // bytes of the current phase
    std::atomic<std::uint64_t> Total{0};  // bytes of the current phase
    std::atomic<std::int32_t> Pass{0};    // 1-based pass being written; 0 before the first
    std::atomic<std::int32_t> Passes{0};
    std::atomic<bool> Verifying{false};
    std::atomic<bool> Finishing{false};   // the zero-out or discard step
    std::atomic<bool> Firmware{false};    // the drive's own erase runs (Done of Total 65536)
    std::atomic<bool> Cancel{false};      // set by the host: the erase stops at the next block
    std::atomic<bool> Finished{false};
};

// The drive's own erase in place of the method's passes.
struct TFirmwareRequest {
    TFirmwareAsk Ask = TFirmwareAsk::None;
    // The drive's commands for the erase's descriptor; empty: the kernel's. Tests replay recorded
    // completions through this.
    std::function<std::unique_ptr<platform::DriveCommands>(int descriptor)> Commands;
    std::chrono::milliseconds Poll{1000};
};

// What the drive's own erase would be: the command, or why there is none ("not supported by the
// drive: ..."). Asks the drive through a read-only descriptor of `drive`; nothing is changed.
TFirmwareChoice PlanFirmwareErase(const platform::Drive& drive, const TFirmwareRequest& request);

struct TDriveJob {
    platform::Drive Chosen;  // as the user saw it when choosing: the identity it must still have
    TDriveFinish Finish = TDriveFinish::None;
    TFirmwareRequest Firmware;
    std::shared_ptr<TDriveProgress> Progress = std::make_shared<TDriveProgress>();
    TShredReport Report;     // filled when the job ends
};

// Erases one drive with the settings of `shredder` (method, passes, verification, the cancel
// check, OnItemReport); exactly one report is made and returned. The outcome is soDone only when
// every pass, the finishing step and the read-back succeeded; a cancelled or failed erase says
// in BytesOverwritten how far it got.
// With a firmware request the drive's own erase runs instead of the passes, and the whole drive
// is read back afterwards whatever the verification setting: only soDone when the drive reported
// success and the read-back found nothing of what it held.
TShredReport EraseDrive(TShredder& shredder, const platform::Drive& chosen, TDriveFinish finish,
                        TDriveProgress& progress, const TFirmwareRequest& firmware = {});

// Every job at once, each on a thread of its own with a copy of `settings` (OnItemReport is
// called for each report, never two at once). Returns when all are over; each job's Report holds
// its result.
void EraseDrives(const TShredder& settings, std::vector<TDriveJob>& jobs);

}  // namespace vantor
