#pragma once
// The bytes of firmware commands: ATA commands wrapped in ATA PASS-THROUGH (16) (SAT-3), the ATA
// registers read back from sense data, and the words a status reads as. Shared by the command
// runner and the tests that replay completions.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drive_commands.h"

namespace vantor::firmware {

enum class AtaProtocol : std::uint8_t { NonData = 3, PioIn = 4, PioOut = 5 };

struct AtaTask {
    std::uint8_t command = 0;
    std::uint16_t feature = 0;
    std::uint16_t count = 0;
    std::uint64_t lba = 0;
    bool extended = false;  // a 48-bit command
    AtaProtocol protocol = AtaProtocol::NonData;
    std::vector<std::uint8_t> out;  // one sector for PioOut
    std::uint32_t timeoutMs = 60000;
};

// An ATA PASS-THROUGH (16) that asks for the registers back (CK_COND).
platform::ScsiCommand AtaPassThrough(const AtaTask& task);

// The ATA registers after a command, where the sense data carried them.
struct AtaRegisters {
    bool present = false;
    std::uint8_t status = 0;
    std::uint8_t error = 0;
    std::uint16_t count = 0;
    std::uint64_t lba = 0;
    bool countHighKnown = true;  // fixed-format sense carries only the low byte of the count
    bool countHighNonZero = false;
};
AtaRegisters AtaRegistersOf(const std::vector<std::uint8_t>& sense);

// Sense key, additional sense code and qualifier of fixed or descriptor sense data.
struct SenseCodes {
    std::uint8_t key = 0, asc = 0, ascq = 0;
    bool progressValid = false;
    std::uint16_t progress = 0;  // of 65536
};
SenseCodes SenseOf(const std::vector<std::uint8_t>& sense);

// "sense key 5 (ILLEGAL REQUEST), ASC 0x20/0x00", "NVMe status 0x0001 (Invalid Command Opcode)".
std::string SenseText(const SenseCodes& codes);
std::string NvmeStatusText(std::uint16_t status);

// The NVMe status codes that mean the drive does not take the command as given.
bool NvmeRefusal(std::uint16_t status);

constexpr std::uint8_t kNvmeIdentify = 0x06, kNvmeGetLogPage = 0x02, kNvmeFormat = 0x80, kNvmeSanitize = 0x84;
constexpr std::uint8_t kSanitizeStatusLog = 0x81;
constexpr std::uint8_t kAtaIdentify = 0xEC, kAtaSanitize = 0xB4, kAtaSetPassword = 0xF1,
                       kAtaErasePrepare = 0xF3, kAtaEraseUnit = 0xF4, kAtaDisablePassword = 0xF6;
constexpr std::uint16_t kAtaSanitizeStatus = 0x0000, kAtaCryptoScramble = 0x0011, kAtaBlockErase = 0x0012,
                        kAtaOverwrite = 0x0014;
constexpr std::uint8_t kScsiSanitize = 0x48, kScsiFormatUnit = 0x04, kScsiRequestSense = 0x03;

}  // namespace vantor::firmware
