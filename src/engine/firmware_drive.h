#pragma once
// The drive's own erase on a drive that EraseDrive has opened and checked, with the read-back
// that proves it.

#include <cstdint>

#include "engine/drive_erase.h"
#include "engine/pass_data.h"

namespace vantor {

// Asks the drive what it offers, runs the chosen command and reads the whole drive back; fills
// report.FirmwareErase. `cancelled` is asked during the read-back only: a drive's erase, once
// sent, cannot be called back.
StepResult EraseWithFirmware(platform::File& device, std::uint64_t size, const TFirmwareRequest& request,
                             TDriveProgress& progress,
                             const std::function<bool()>& cancelled, TShredReport& report);

}  // namespace vantor
