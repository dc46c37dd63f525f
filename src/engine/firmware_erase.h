#pragma once
// The drive's own erase: NVMe Sanitize or Format NVM with secure erase, ATA SANITIZE or (asked for
// by name) SECURITY ERASE UNIT, SCSI SANITIZE or (by name) FORMAT UNIT. What the drive offers is
// read from its identify data, never guessed from a command's completion: a drive may accept a
// command it does not carry out. Whatever ran, the whole drive is then read back past the page
// cache, because only the read-back tells an erase from a command that reported success and
// changed nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/drive_commands.h"
#include "platform/drives.h"

namespace vantor {

enum class TFirmwareCommand : std::uint8_t {
    None,
    NvmeSanitizeCrypto,
    NvmeSanitizeBlock,
    NvmeSanitizeOverwrite,
    NvmeFormatCrypto,  // Format NVM, secure erase setting 2
    NvmeFormatErase,   // Format NVM, secure erase setting 1
    AtaSanitizeCrypto,
    AtaSanitizeBlock,
    AtaSanitizeOverwrite,
    AtaSecurityErase,
    AtaSecurityEraseEnhanced,
    ScsiSanitizeCrypto,
    ScsiSanitizeBlock,
    ScsiSanitizeOverwrite,
    ScsiFormatUnit,
};

// What the user asks for: the strongest erase the drive offers, or one by its name.
enum class TFirmwareAsk : std::uint8_t {
    None,  // no firmware erase: the passes of the method
    Strongest,
    SanitizeCrypto,
    SanitizeBlock,
    SanitizeOverwrite,
    FormatCrypto,
    Format,
    SecurityErase,
    SecurityEraseEnhanced,
    FormatUnit,
};

// "NVMe Sanitize (crypto erase)", ...
const char* FirmwareCommandTitle(TFirmwareCommand command);
// The names the command line takes: "auto", "sanitize-crypto", ..., "format-unit".
const char* FirmwareAskName(TFirmwareAsk ask);
std::optional<TFirmwareAsk> FirmwareAskNamed(const std::string& name);
std::vector<std::string> FirmwareAskNames();

// What the drive says it can do, read from its identify data.
struct TFirmwareFacts {
    std::string Bus;  // "nvme", "ata", "scsi"; empty when the drive answered nothing usable
    std::vector<TFirmwareCommand> Offered;  // strongest first
    std::string Why;  // why none is offered, or what keeps one out (a frozen drive, other namespaces)
    std::uint32_t Namespace = 0;
    std::uint32_t FormatIndex = 0;  // the namespace's current LBA format, kept by a Format NVM
    std::uint32_t ProtectionSettings = 0;  // its protection information type and location
    bool MetadataInline = false;
    // What a deallocated block reads as, where the drive says (NVMe DLFEAT): 0x00 or 0xFF.
    std::optional<std::uint8_t> DeallocatedReads;
    // ATA security: the erase takes about these minutes; a set password or a frozen drive keeps it out.
    std::uint32_t SecurityEraseMinutes = 0;
    std::uint32_t EnhancedEraseMinutes = 0;
    bool SecurityFrozen = false;
};

TFirmwareFacts NvmeFacts(std::span<const std::uint8_t> controller, std::span<const std::uint8_t> ns,
                         std::uint32_t nsid, std::uint32_t activeNamespaces);
TFirmwareFacts AtaFacts(std::span<const std::uint8_t> identify);

// Asks the drive (Identify Controller and Namespace, ATA IDENTIFY DEVICE through SG_IO, SCSI
// REPORT SUPPORTED OPERATION CODES). Nothing that changes the drive is sent.
TFirmwareFacts ReadFirmwareFacts(platform::DriveCommands& commands);

struct TFirmwareChoice {
    TFirmwareCommand Command = TFirmwareCommand::None;
    std::string Refusal;  // "not supported by the drive: ..." when Command is None
};

// The strongest offered erase (crypto erase or block erase by sanitize, then Format NVM with a
// secure-erase setting, then a sanitize overwrite), or the one asked for by name. SECURITY ERASE
// UNIT and FORMAT UNIT only ever by name.
TFirmwareChoice ChooseFirmwareErase(const TFirmwareFacts& facts, TFirmwareAsk ask);

// What running the command came to, before the read-back.
struct TFirmwareRun {
    enum Result : std::uint8_t { Done, Refused, Failed } result = Failed;
    std::string Answer;  // what the drive reported, in words and numbers
};

struct TFirmwareSettings {
    // How long to wait between two looks at a sanitize's status.
    std::chrono::milliseconds Poll{1000};
    // Progress of a sanitize as the drive tells it, 0 to 65536.
    std::function<void(std::uint32_t)> Progress;
};

// Sends the command and waits for it to finish (a sanitize by polling its status). A sanitize
// that failed is taken out of its failure mode; an ATA security erase that did not complete
// never leaves its password set.
TFirmwareRun RunFirmwareCommand(platform::DriveCommands& commands, const TFirmwareFacts& facts,
                                TFirmwareCommand command, const TFirmwareSettings& settings = {});

// What the whole drive must read as afterwards: a byte, or nothing the drive promises (a crypto
// erase leaves noise), when only "not what it was" can be checked.
std::optional<std::uint8_t> FirmwareExpectedByte(const TFirmwareFacts& facts, TFirmwareCommand command);

}  // namespace vantor
