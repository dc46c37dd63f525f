// What a drive's identify data says about its own erase, and the choice among what it offers.
// Offsets are those of the NVMe base standard (Identify Controller and Namespace), ACS-3
// (IDENTIFY DEVICE words) and SPC-4 (REPORT SUPPORTED OPERATION CODES).

#include <algorithm>
#include <array>
#include <utility>

#include "engine/firmware_erase.h"
#include "engine/firmware_wire.h"

namespace vantor {

namespace {

using Ask = TFirmwareAsk;
using Cmd = TFirmwareCommand;

// One row per drive command: its printed title and the user ask that selects it. Commands of
// different buses share an ask, so "sanitize-crypto" resolves to the NVMe, ATA or SCSI command
// depending on which bus's facts are offered.
struct CommandInfo {
    Cmd command;
    const char* title;
    Ask ask;  // the name it is asked for by
};

// Holds every TFirmwareCommand except None. FirmwareCommandTitle(None) therefore falls through to
// its empty string, and ChooseFirmwareErase finds a row for anything a facts builder puts in
// Offered.
constexpr std::array<CommandInfo, 14> kCommands{{
    {Cmd::NvmeSanitizeCrypto, "NVMe Sanitize (crypto erase)", Ask::SanitizeCrypto},
    {Cmd::NvmeSanitizeBlock, "NVMe Sanitize (block erase)", Ask::SanitizeBlock},
    {Cmd::NvmeSanitizeOverwrite, "NVMe Sanitize (overwrite)", Ask::SanitizeOverwrite},
    {Cmd::NvmeFormatCrypto, "NVMe Format NVM (cryptographic erase)", Ask::FormatCrypto},
    {Cmd::NvmeFormatErase, "NVMe Format NVM (user data erase)", Ask::Format},
    {Cmd::AtaSanitizeCrypto, "ATA SANITIZE (crypto scramble)", Ask::SanitizeCrypto},
    {Cmd::AtaSanitizeBlock, "ATA SANITIZE (block erase)", Ask::SanitizeBlock},
    {Cmd::AtaSanitizeOverwrite, "ATA SANITIZE (overwrite)", Ask::SanitizeOverwrite},
    {Cmd::AtaSecurityErase, "ATA SECURITY ERASE UNIT (normal)", Ask::SecurityErase},
    {Cmd::AtaSecurityEraseEnhanced, "ATA SECURITY ERASE UNIT (enhanced)", Ask::SecurityEraseEnhanced},
    {Cmd::ScsiSanitizeCrypto, "SCSI SANITIZE (cryptographic erase)", Ask::SanitizeCrypto},
    {Cmd::ScsiSanitizeBlock, "SCSI SANITIZE (block erase)", Ask::SanitizeBlock},
    {Cmd::ScsiSanitizeOverwrite, "SCSI SANITIZE (overwrite)", Ask::SanitizeOverwrite},
    {Cmd::ScsiFormatUnit, "SCSI FORMAT UNIT", Ask::FormatUnit},
}};

// FirmwareAskNames lists the names in this order, with "auto" first. The None row lets
// FirmwareAskName(None) return an empty string. FirmwareAskNamed and FirmwareAskNames both skip
// it, so an empty name never parses back to None.
constexpr std::array<std::pair<Ask, const char*>, 10> kAskNames{{
    {Ask::Strongest, "auto"},
    {Ask::SanitizeCrypto, "sanitize-crypto"},
    {Ask::SanitizeBlock, "sanitize-block"},
    {Ask::SanitizeOverwrite, "sanitize-overwrite"},
    {Ask::FormatCrypto, "format-crypto"},
    {Ask::Format, "format"},
    {Ask::SecurityErase, "security-erase"},
    {Ask::SecurityEraseEnhanced, "security-erase-enhanced"},
    {Ask::FormatUnit, "format-unit"},
    {Ask::None, ""},
}};

// Never chosen unless named: a security erase sets a password on the drive first, and FORMAT
// UNIT promises no erase at all.
bool OnlyByName(Cmd command) {
    return command == Cmd::AtaSecurityErase || command == Cmd::AtaSecurityEraseEnhanced ||
           command == Cmd::ScsiFormatUnit;
}

// Reads a little-endian 32-bit value at byte offset at, so bytes 01 02 03 04 give 0x04030201. A
// buffer too short for all four bytes yields 0, so a truncated identify page reads as supporting
// nothing.
std::uint32_t Le32(std::span<const std::uint8_t> data, std::size_t at) {
    if (data.size() < at + 4) return 0;
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

// IDENTIFY DEVICE data is 16-bit little-endian words, so word 59 is bytes 118 and 119. A short
// buffer yields 0, which every caller reads as the feature being absent.
std::uint16_t Word(std::span<const std::uint8_t> identify, std::size_t index) {
    if (identify.size() < 2 * index + 2) return 0;
    return static_cast<std::uint16_t>(identify[2 * index] | identify[2 * index + 1] << 8);
}

void AddWhy(std::string& why, const std::string& more) { why += (why.empty() ? "" : "; ") + more; }

}  // namespace

const char* FirmwareCommandTitle(TFirmwareCommand command) {
    for (const CommandInfo& info : kCommands)
        if (info.command == command) return info.title;
    return "";
}

const char* FirmwareAskName(TFirmwareAsk ask) {
    for (const auto& [value, name] : kAskNames)
        if (value == ask) return name;
    return "";
}

std::optional<TFirmwareAsk> FirmwareAskNamed(const std::string& name) {
    for (const auto& [value, known] : kAskNames)
        if (value != Ask::None && name == known) return value;
    return std::nullopt;
}

std::vector<std::string> FirmwareAskNames() {
    std::vector<std::string> names;
    for (const auto& [value, name] : kAskNames)
        if (value != Ask::None) names.emplace_back(name);
    return names;
}

TFirmwareFacts NvmeFacts(std::span<const std::uint8_t> controller, std::span<const std::uint8_t> ns,
                         std::uint32_t nsid, std::uint32_t activeNamespaces) {
    TFirmwareFacts facts;
    facts.Bus = "nvme";
    facts.Namespace = nsid;
    // OACS bit 1 means Format NVM is supported. SANICAP bits 0, 1 and 2 are crypto erase, block
    // erase and overwrite. In FNA, bits 0 and 1 make a format or its secure erase reach all
    // namespaces, and bit 2 offers cryptographic erase.
    const std::uint16_t oacs = static_cast<std::uint16_t>(Le32(controller, 256) & 0xFFFF);
    const std::uint32_t sanicap = Le32(controller, 328);
    const std::uint8_t fna = controller.size() > 524 ? controller[524] : 0;
    // Byte 33 is the last namespace field read. A shorter page leaves format index, metadata,
    // protection and DeallocatedReads at their defaults.
    if (ns.size() > 33) {
        const std::uint8_t flbas = ns[26];
        // FLBAS holds the low four bits of the format index in bits 3:0 and its two high bits in
        // bits 6:5. So flbas 0x41 gives 0x1 | 2 << 4 = 33. NvmeFormat splits the index back the
        // same way, which keeps the current block layout.
        facts.FormatIndex = (flbas & 0x0F) | ((flbas >> 5) & 0x03) << 4;
        facts.MetadataInline = (flbas & 0x10) != 0;
        facts.ProtectionSettings = ns[29] & 0x0F;
        // DLFEAT bits 2:0 of 1 mean deallocated blocks read as zeros, and 2 means 0xFF. Any other
        // value leaves DeallocatedReads empty, so no particular byte is expected afterwards.
        switch (ns[33] & 0x07) {
            case 1: facts.DeallocatedReads = 0x00; break;
            case 2: facts.DeallocatedReads = 0xFF; break;
            default: break;
        }
    }
    // A sanitize reaches every namespace of the drive, and so does a format whose secure erase
    // the drive applies to all of them: with another namespace beside this one, either would
    // erase what nobody chose.
    const bool others = activeNamespaces > 1;
    const bool formatReachesAll = (fna & 0x03) != 0;
    const bool formats = (oacs & 0x02) != 0;
    // Built strongest first, because ChooseFirmwareErase takes the first usable entry for "auto":
    // crypto sanitize, block sanitize, crypto format, plain format, then overwrite sanitize.
    std::vector<Cmd> offered;
    if (sanicap & 0x01) offered.push_back(Cmd::NvmeSanitizeCrypto);
    if (sanicap & 0x02) offered.push_back(Cmd::NvmeSanitizeBlock);
    if (formats && (fna & 0x04)) offered.push_back(Cmd::NvmeFormatCrypto);
    if (formats) offered.push_back(Cmd::NvmeFormatErase);
    if (sanicap & 0x04) offered.push_back(Cmd::NvmeSanitizeOverwrite);
    for (const Cmd command : offered) {
        const bool sanitize = command == Cmd::NvmeSanitizeCrypto || command == Cmd::NvmeSanitizeBlock ||
                              command == Cmd::NvmeSanitizeOverwrite;
        // Example: with three active namespaces, SANICAP 0x03, OACS 0x02 and FNA 0, offered holds
        // crypto sanitize, block sanitize and format erase. Only the format erase is kept, and Why
        // then names the three namespaces.
        if (others && (sanitize || formatReachesAll)) continue;
        facts.Offered.push_back(command);
    }
    if (others && facts.Offered.size() != offered.size())
        AddWhy(facts.Why, "the drive holds " + std::to_string(activeNamespaces) +
                              " namespaces, and its sanitize (or secure format) would erase the others too");
    // Tested on the unfiltered list. When filtering alone emptied Offered, Why already holds the
    // namespace reason instead.
    if (offered.empty()) AddWhy(facts.Why, "its identify data offers neither sanitize nor Format NVM");
    return facts;
}

TFirmwareFacts AtaFacts(std::span<const std::uint8_t> identify) {
    TFirmwareFacts facts;
    facts.Bus = "ata";
    const std::uint16_t sanitize = Word(identify, 59);
    // Word 59 bit 12 says SANITIZE is supported at all. Bits 13, 15 and 14 then give crypto
    // scramble, block erase and overwrite, pushed in strongest-first order.
    if (sanitize & 0x1000) {
        if (sanitize & 0x2000) facts.Offered.push_back(Cmd::AtaSanitizeCrypto);
        if (sanitize & 0x8000) facts.Offered.push_back(Cmd::AtaSanitizeBlock);
        if (sanitize & 0x4000) facts.Offered.push_back(Cmd::AtaSanitizeOverwrite);
    }
    const std::uint16_t security = Word(identify, 128);
    // Word 128 bit 0 is the security feature set, bit 5 adds the enhanced erase and bit 3 is
    // frozen. Bits 1, 2 and 4 become reasons in Why, which blocks only a security erase.
    if (security & 0x0001) {
        facts.Offered.push_back(Cmd::AtaSecurityErase);
        if (security & 0x0020) facts.Offered.push_back(Cmd::AtaSecurityEraseEnhanced);
        facts.SecurityFrozen = (security & 0x0008) != 0;
        // Two minutes a unit, as IDENTIFY gives it; 0 is "not given".
        facts.SecurityEraseMinutes = 2u * (Word(identify, 89) & 0x7FFF);
        // Word 90 works the same way for the enhanced erase: bit 15 is masked off, then a value of
        // 30 gives 60 minutes.
        facts.EnhancedEraseMinutes = 2u * (Word(identify, 90) & 0x7FFF);
        if (security & 0x0002) AddWhy(facts.Why, "a security password is set on the drive");
        if (security & 0x0004) AddWhy(facts.Why, "the drive is locked by its security password");
        if (security & 0x0010) AddWhy(facts.Why, "the drive's password attempts are used up");
    }
    if (facts.Offered.empty()) AddWhy(facts.Why, "its identify data offers neither sanitize nor a security erase");
    return facts;
}

TFirmwareChoice ChooseFirmwareErase(const TFirmwareFacts& facts, TFirmwareAsk ask) {
    TFirmwareChoice choice;
    const auto notSupported = [&](const std::string& what) {
        choice.Refusal = "not supported by the drive: " + what + (facts.Why.empty() ? "" : " (" + facts.Why + ")");
        return choice;
    };
    // Bus is empty only when no identify answer was usable. The refusal then carries Why, which
    // holds the kernel or status text.
    if (facts.Bus.empty()) return notSupported("it answers no identify command");
    Cmd found = Cmd::None;
    // The first match wins because Offered is strongest first. For "auto" that is the first
    // command not reserved to naming; for a named ask it is this bus's one command carrying that
    // ask, so sanitize-crypto on ATA facts picks AtaSanitizeCrypto.
    for (const Cmd command : facts.Offered) {
        if (ask == Ask::Strongest && OnlyByName(command)) continue;
        const auto info = std::find_if(kCommands.begin(), kCommands.end(),
                                       [&](const CommandInfo& one) { return one.command == command; });
        if (ask == Ask::Strongest || info->ask == ask) {
            found = command;
            break;
        }
    }
    if (found == Cmd::None)
        return notSupported(ask == Ask::Strongest ? std::string("no erase of its own that it reports")
                                                  : std::string(FirmwareAskName(ask)) + " is not among what it reports");
    // Only security erases are stopped by Why, which for them holds AtaFacts' password and lock
    // reasons. A sanitize on the same drive goes ahead.
    if (found == Cmd::AtaSecurityErase || found == Cmd::AtaSecurityEraseEnhanced) {
        // A frozen drive refuses the password the erase needs; a set one is somebody else's.
        if (facts.SecurityFrozen) {
            choice.Refusal = "the drive's security is frozen (its firmware or the computer's froze it at start-up); "
                             "nothing was sent";
            return choice;
        }
        if (!facts.Why.empty()) {
            choice.Refusal = facts.Why + "; nothing was sent";
            return choice;
        }
    }
    choice.Command = found;
    return choice;
}

// Every NVMe erase leaves deallocated blocks, so the expected byte is whatever DLFEAT said,
// possibly nothing. The overwrite byte matches the zero pattern AtaSanitize and ScsiSanitize send.
// Crypto and block sanitizes of ATA and SCSI, the enhanced security erase and FORMAT UNIT leave
// only the "changed" check.
std::optional<std::uint8_t> FirmwareExpectedByte(const TFirmwareFacts& facts, TFirmwareCommand command) {
    switch (command) {
        case Cmd::NvmeSanitizeCrypto:
        case Cmd::NvmeSanitizeBlock:
        case Cmd::NvmeSanitizeOverwrite:
        case Cmd::NvmeFormatCrypto:
        case Cmd::NvmeFormatErase:
            // The blocks are deallocated afterwards, and read as the drive says deallocated ones do.
            return facts.DeallocatedReads;
        case Cmd::AtaSanitizeOverwrite:
        case Cmd::ScsiSanitizeOverwrite:
            return 0x00;  // the pattern this erase asks for
        case Cmd::AtaSecurityErase:
            return 0x00;  // the normal erase writes binary zeros, as ACS-3 requires
        default:
            return std::nullopt;
    }
}

}  // namespace vantor
