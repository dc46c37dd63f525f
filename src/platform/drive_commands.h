#pragma once
// Commands sent to a drive's own firmware, and what came back. Everything the firmware erase says
// to a drive goes through DriveCommands, so that what no emulator offers (sanitize with its
// progress, ATA sanitize and security erase, crypto erase) can be tested by replaying recorded
// completions into the same engine code that talks to a real drive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vantor::platform {

// An NVMe admin command (the fields of the submission queue entry the kernel lets through).
struct NvmeCommand {
    std::uint8_t opcode = 0;
    std::uint32_t nsid = 0;
    std::uint32_t cdw10 = 0, cdw11 = 0, cdw12 = 0, cdw13 = 0, cdw14 = 0, cdw15 = 0;
    std::uint32_t readLength = 0;  // bytes the drive returns (Identify, Get Log Page); 0 for none
    std::uint32_t timeoutMs = 0;   // 0: the kernel's default
};

struct NvmeCompletion {
    int error = 0;             // the system's error when the kernel could not send it
    std::uint16_t status = 0;  // the drive's status field (code type and code); 0 for success
    std::uint32_t result = 0;  // completion dword 0
    std::vector<std::uint8_t> data;

    bool ok() const { return error == 0 && status == 0; }
};

// A SCSI command through SG_IO; ATA commands travel in an ATA PASS-THROUGH (16) of it.
struct ScsiCommand {
    std::vector<std::uint8_t> cdb;
    std::uint32_t readLength = 0;      // data-in bytes; 0 for none
    std::vector<std::uint8_t> write;   // data-out bytes; empty for none
    std::uint32_t timeoutMs = 60000;
};

struct ScsiCompletion {
    int error = 0;              // the system's error when the kernel could not send it
    std::uint8_t status = 0;    // SCSI status: 0 good, 2 check condition
    std::uint16_t hostStatus = 0;
    std::uint16_t driverStatus = 0;
    std::vector<std::uint8_t> sense;
    std::vector<std::uint8_t> data;
};

class DriveCommands {
public:
    virtual ~DriveCommands() = default;
    // The namespace a node of an NVMe drive stands for; 0 when it is no NVMe namespace.
    virtual std::uint32_t NvmeNamespace() = 0;
    virtual NvmeCompletion Nvme(const NvmeCommand& command) = 0;
    virtual ScsiCompletion Scsi(const ScsiCommand& command) = 0;
};

// The commands of the drive open at `descriptor` (a whole drive's node; the descriptor stays the
// caller's and must outlive the result).
std::unique_ptr<DriveCommands> DriveCommandsOf(int descriptor);

// A whole drive's node opened read-only, not exclusively, to ask it what it offers (a dry run, the
// question before an erase): EINVAL for anything but a block device.
Status OpenDriveToAsk(const std::string& path, File& file);

// The device's buffers written and its cached pages of the node dropped (BLKFLSBUF): a command
// passed through to the drive changes the media behind the kernel's back.
int FlushDeviceBuffers(int descriptor);

}  // namespace vantor::platform
