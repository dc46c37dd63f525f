// Sending the drive's own erase and waiting for it. The erase is fire-and-check, never
// fire-and-forget: a sanitize runs in the background of the drive, and only its status log says
// whether it finished, failed or never began.

#include <algorithm>
#include <cstdio>
#include <thread>

#include "engine/firmware_erase.h"
#include "engine/firmware_wire.h"
#include "engine/report.h"

namespace vantor {

namespace firmware {

// Builds the 16-byte ATA PASS-THROUGH CDB from an AtaTask. Every ATA command here (identify,
// sanitize, security) goes through it and then through SendAta.
platform::ScsiCommand AtaPassThrough(const AtaTask& task) {
    platform::ScsiCommand command;
    command.cdb.assign(16, 0);
    auto& cdb = command.cdb;
    cdb[0] = 0x85;
    // Byte 1 holds the protocol in bits 4:1 and EXTEND in bit 0, which selects the 48-bit register
    // layout.
    cdb[1] = static_cast<std::uint8_t>(static_cast<unsigned>(task.protocol) << 1 | (task.extended ? 1 : 0));
    // CK_COND: the registers come back in the sense data, success or not. Data transfers count in
    // sectors given by the count register (BYT_BLOK, T_LENGTH 2).
    cdb[2] = 0x20;
    // PIO in also sets T_DIR so the sector flows from the drive; PIO out leaves it clear. Non-data
    // commands keep only CK_COND.
    if (task.protocol == AtaProtocol::PioIn) cdb[2] |= 0x08 | 0x04 | 0x02;
    if (task.protocol == AtaProtocol::PioOut) cdb[2] |= 0x04 | 0x02;
    cdb[3] = static_cast<std::uint8_t>(task.feature >> 8);
    cdb[4] = static_cast<std::uint8_t>(task.feature);
    cdb[5] = static_cast<std::uint8_t>(task.count >> 8);
    cdb[6] = static_cast<std::uint8_t>(task.count);
    // The 48-bit LBA is spread so each high byte sits just before its low partner. For lba
    // 0x060504030201: cdb[8]=0x01, cdb[10]=0x02, cdb[12]=0x03, cdb[7]=0x04, cdb[9]=0x05,
    // cdb[11]=0x06.
    cdb[7] = static_cast<std::uint8_t>(task.lba >> 24);
    cdb[8] = static_cast<std::uint8_t>(task.lba);
    cdb[9] = static_cast<std::uint8_t>(task.lba >> 32);
    cdb[10] = static_cast<std::uint8_t>(task.lba >> 8);
    cdb[11] = static_cast<std::uint8_t>(task.lba >> 40);
    cdb[12] = static_cast<std::uint8_t>(task.lba >> 16);
    cdb[13] = 0x40;  // LBA addressing
    cdb[14] = task.command;
    // One 512-byte sector, matching the count of 1 that identify callers set.
    if (task.protocol == AtaProtocol::PioIn) command.readLength = 512;
    if (task.protocol == AtaProtocol::PioOut) command.write = task.out;
    command.timeoutMs = task.timeoutMs;
    return command;
}

// Pulls the ATA registers back out of the sense data that CK_COND requests. present stays false
// when no layout is recognized, and SendAta then judges by SCSI status alone.
AtaRegisters AtaRegistersOf(const std::vector<std::uint8_t>& sense) {
    AtaRegisters registers;
    if (sense.size() < 8) return registers;
    const std::uint8_t format = sense[0] & 0x7F;
    if (format == 0x72 || format == 0x73) {
        // The ATA Status Return descriptor (code 9) among the descriptors from byte 8.
        for (std::size_t at = 8; at + 1 < sense.size(); at += 2u + sense[at + 1]) {
            if (sense[at] != 0x09 || at + 14 > sense.size()) continue;
            const std::uint8_t* d = &sense[at];
            registers.present = true;
            registers.error = d[3];
            registers.count = static_cast<std::uint16_t>(d[4] << 8 | d[5]);
            // The LBA bytes are interleaved as in the CDB: d[7], d[9] and d[11] are the low three
            // bytes, d[6], d[8] and d[10] the high three.
            registers.lba = static_cast<std::uint64_t>(d[7]) | static_cast<std::uint64_t>(d[9]) << 8 |
                            static_cast<std::uint64_t>(d[11]) << 16 | static_cast<std::uint64_t>(d[6]) << 24 |
                            static_cast<std::uint64_t>(d[8]) << 32 | static_cast<std::uint64_t>(d[10]) << 40;
            registers.status = d[13];
            return registers;
        }
        return registers;
    }
    // Fixed-format sense carries only a flag for the high count byte, not its value.
    // countHighKnown is cleared, and AtaSanitize falls back on a test of the progress.
    if ((format == 0x70 || format == 0x71) && sense.size() >= 12) {
        registers.present = true;
        registers.countHighKnown = false;
        registers.countHighNonZero = (sense[8] & 0x40) != 0;
        // SAT puts error and status at bytes 3 and 4; the 6.1 kernels put them at 8 and 9. A ready
        // drive's status always has DRDY (0x40) set, which tells the two apart.
        if (sense[4] & 0x40) {
            registers.error = sense[3];
            registers.status = sense[4];
            registers.count = sense[6];
            registers.lba = static_cast<std::uint64_t>(sense[9]) | static_cast<std::uint64_t>(sense[10]) << 8 |
                            static_cast<std::uint64_t>(sense[11]) << 16;
        } else {
            // In this layout count and LBA are not read, so a sanitize status decoded here shows
            // progress 0.
            registers.status = sense[8];
            registers.error = sense[9];
        }
    }
    return registers;
}

// Turns descriptor- or fixed-format sense into key, ASC, ASCQ and an optional progress. Empty,
// short or other-format sense leaves the SenseCodes defaults.
SenseCodes SenseOf(const std::vector<std::uint8_t>& sense) {
    SenseCodes codes;
    if (sense.empty()) return codes;
    const std::uint8_t format = sense[0] & 0x7F;
    if ((format == 0x72 || format == 0x73) && sense.size() >= 4) {
        codes.key = sense[1] & 0x0F;
        codes.asc = sense[2];
        codes.ascq = sense[3];
        // Every descriptor is scanned without stopping, so if several valid sense-key specific
        // ones appear, the last sets the progress.
        for (std::size_t at = 8; at + 1 < sense.size(); at += 2u + sense[at + 1]) {
            // The sense-key specific descriptor (code 2) carries the progress.
            if (sense[at] == 0x02 && at + 8 <= sense.size() && (sense[at + 4] & 0x80)) {
                codes.progressValid = true;
                // Progress is out of 65536, so 0x8000 means half done; this is the same scale
                // settings.Progress receives.
                codes.progress = static_cast<std::uint16_t>(sense[at + 5] << 8 | sense[at + 6]);
            }
        }
    } else if ((format == 0x70 || format == 0x71) && sense.size() >= 14) {
        codes.key = sense[2] & 0x0F;
        codes.asc = sense[12];
        codes.ascq = sense[13];
        // The top bit of byte 15 is SKSV; without it, bytes 16 and 17 carry no progress.
        if (sense.size() >= 18 && (sense[15] & 0x80)) {
            codes.progressValid = true;
            codes.progress = static_cast<std::uint16_t>(sense[16] << 8 | sense[17]);
        }
    }
    return codes;
}

// The key is masked to four bits so it always indexes one of the sixteen names. snprintf cuts the
// text to the 96-byte buffer.
std::string SenseText(const SenseCodes& codes) {
    static const char* const kKeys[] = {"NO SENSE",        "RECOVERED ERROR", "NOT READY",      "MEDIUM ERROR",
                                        "HARDWARE ERROR",  "ILLEGAL REQUEST", "UNIT ATTENTION", "DATA PROTECT",
                                        "BLANK CHECK",     "VENDOR SPECIFIC", "COPY ABORTED",   "ABORTED COMMAND",
                                        "EQUAL",           "VOLUME OVERFLOW", "MISCOMPARE",     "COMPLETED"};
    char text[96];
    std::snprintf(text, sizeof text, "sense key %u (%s), ASC 0x%02x/0x%02x", codes.key, kKeys[codes.key & 0x0F],
                  codes.asc, codes.ascq);
    return text;
}

std::string NvmeStatusText(std::uint16_t status) {
    // The low eleven bits join the status code type (bits 10:8) to the status code, so 0x11D is
    // type 1, code 0x1D. Codes not listed print as the number only.
    const unsigned code = status & 0x7FF;
    const char* words = code == 0x001   ? "Invalid Command Opcode"
                        : code == 0x002 ? "Invalid Field in Command"
                        : code == 0x00B ? "Invalid Namespace or Format"
                        : code == 0x10A ? "Invalid Format"
                        : code == 0x11D ? "Sanitize Failed"
                        : code == 0x11E ? "Sanitize In Progress"
                        : code == 0x123 ? "Sanitize Prohibited"
                                        : "";
    char text[80];
    std::snprintf(text, sizeof text, "NVMe status 0x%04x%s%s%s", status, *words ? " (" : "", words, *words ? ")" : "");
    return text;
}

// A refusal means the drive rejected the command as sent: unknown opcode, bad field, bad namespace
// or format, or sanitize prohibited. Sanitize Failed and Sanitize In Progress count as failures
// instead.
bool NvmeRefusal(std::uint16_t status) {
    const unsigned code = status & 0x7FF;
    return code == 0x001 || code == 0x002 || code == 0x00B || code == 0x10A || code == 0x123;
}

}  // namespace firmware

namespace {

using namespace firmware;
using Cmd = TFirmwareCommand;
using platform::DriveCommands;

// Formats and security erases run in the drive before the command returns; hours on a large disk.
constexpr std::uint32_t kLongCommandMs = 8u * 3600u * 1000u;

// Identify with CNS 2 returns four-byte namespace IDs, ending at the first zero one. The count of
// non-zero entries is returned, or 0 when the command failed.
std::uint32_t ActiveNamespaces(DriveCommands& commands) {
    platform::NvmeCommand list;
    list.opcode = kNvmeIdentify;
    list.cdw10 = 0x02;
    list.readLength = 4096;
    const platform::NvmeCompletion answer = commands.Nvme(list);
    if (!answer.ok()) return 0;
    std::uint32_t count = 0;
    for (std::size_t at = 0; at + 4 <= answer.data.size(); at += 4) {
        if ((answer.data[at] | answer.data[at + 1] | answer.data[at + 2] | answer.data[at + 3]) == 0) break;
        ++count;
    }
    return count;
}

// One NvmeCommand is sent twice: first with CNS 1 for the controller, then with CNS 0 and the
// namespace ID. Both must succeed before any facts are built.
TFirmwareFacts NvmeFactsOf(DriveCommands& commands, std::uint32_t nsid) {
    platform::NvmeCommand identify;
    identify.opcode = kNvmeIdentify;
    identify.readLength = 4096;
    identify.cdw10 = 0x01;
    const platform::NvmeCompletion controller = commands.Nvme(identify);
    identify.cdw10 = 0x00;
    identify.nsid = nsid;
    const platform::NvmeCompletion ns = commands.Nvme(identify);
    if (!controller.ok() || !ns.ok()) {
        TFirmwareFacts facts;
        // Facts with an empty Bus are what make ChooseFirmwareErase refuse. The reason shows a
        // kernel error from either call if there was one, otherwise the NVMe status of the call
        // that failed.
        facts.Why = "the drive did not answer Identify (" +
                    (controller.error || ns.error ? SystemErrorText(controller.error ? controller.error : ns.error)
                                                  : NvmeStatusText(controller.ok() ? ns.status : controller.status)) +
                    ")";
        return facts;
    }
    // Unknown counts as one more than this one: nothing that reaches every namespace is offered.
    std::uint32_t active = ActiveNamespaces(commands);
    if (active == 0) active = 2;
    return NvmeFacts(controller.data, ns.data, nsid, active);
}

// A command the drive or the bridge in front of it refused outright.
bool ScsiRefused(const platform::ScsiCompletion& answer) {
    // A kernel error counts as refused: the command never reached the drive, so nothing started.
    if (answer.error != 0) return true;
    if (answer.status != 2) return false;
    const SenseCodes codes = SenseOf(answer.sense);
    return codes.key == 0x05;  // ILLEGAL REQUEST
}

bool AtaAborted(const AtaRegisters& registers) {
    // ERR set in status together with ABRT in error is the drive declining the command.
    return registers.present && (registers.status & 0x01) && (registers.error & 0x04);
}

std::string AtaText(const AtaRegisters& registers) {
    char text[96];
    std::snprintf(text, sizeof text, "ATA status 0x%02x, error 0x%02x", registers.status, registers.error);
    return text;
}

// Sends REPORT SUPPORTED OPERATION CODES. Reporting option 2 asks about one opcode with a service
// action, option 1 about the opcode alone. The allocation length is 512, in bytes 6 to 9.
bool ScsiOffers(DriveCommands& commands, std::uint8_t opcode, std::uint16_t action, bool withAction) {
    platform::ScsiCommand ask;
    ask.cdb = {0xA3, 0x0C, static_cast<std::uint8_t>(withAction ? 0x02 : 0x01), opcode,
               static_cast<std::uint8_t>(action >> 8), static_cast<std::uint8_t>(action), 0, 0, 0x02, 0, 0, 0};
    ask.readLength = 512;
    const platform::ScsiCompletion answer = commands.Scsi(ask);
    if (answer.error != 0 || answer.status != 0 || answer.data.size() < 2) return false;
    // SUPPORT 3 means supported as the standard describes, and 5 means supported in a
    // vendor-specific way. Anything else, or a failed query, counts as not offered.
    const unsigned support = answer.data[1] & 0x07;
    return support == 3 || support == 5;
}

TFirmwareFacts ScsiFactsOf(DriveCommands& commands) {
    TFirmwareFacts facts;
    platform::ScsiCommand inquiry;
    // INQUIRY only shows that the device answers SCSI at all; its data is not looked at.
    inquiry.cdb = {0x12, 0, 0, 0, 96, 0};
    inquiry.readLength = 96;
    const platform::ScsiCompletion answer = commands.Scsi(inquiry);
    if (answer.error != 0 || answer.status != 0) {
        facts.Why = answer.error != 0 ? "the drive takes no SCSI or ATA command through the kernel (" +
                                            SystemErrorText(answer.error) + ")"
                                      : "the drive did not answer INQUIRY";
        return facts;
    }
    facts.Bus = "scsi";
    // Service actions 3, 2 and 1 are crypto erase, block erase and overwrite. They are checked in
    // that order so Offered stays strongest first.
    if (ScsiOffers(commands, kScsiSanitize, 0x03, true)) facts.Offered.push_back(Cmd::ScsiSanitizeCrypto);
    if (ScsiOffers(commands, kScsiSanitize, 0x02, true)) facts.Offered.push_back(Cmd::ScsiSanitizeBlock);
    if (ScsiOffers(commands, kScsiSanitize, 0x01, true)) facts.Offered.push_back(Cmd::ScsiSanitizeOverwrite);
    // FORMAT UNIT is added after this. With no SANITIZE, "auto" still finds nothing because
    // OnlyByName skips FORMAT UNIT, and its refusal carries this reason.
    if (facts.Offered.empty()) facts.Why = "it reports no SANITIZE";
    // Every direct-access device takes FORMAT UNIT; what it does to the data is its own affair.
    facts.Offered.push_back(Cmd::ScsiFormatUnit);
    return facts;
}

// Each status read waits one Poll first, so the first look comes a full period after the command
// was accepted.
void Wait(const TFirmwareSettings& settings) { std::this_thread::sleep_for(settings.Poll); }

TFirmwareRun Finished(TFirmwareRun::Result result, std::string answer) { return {result, std::move(answer)}; }

// ---- NVMe ------------------------------------------------------------------------------------

TFirmwareRun NvmeSanitize(DriveCommands& commands, Cmd command, const TFirmwareSettings& settings) {
    // SANACT values are 4 for crypto erase, 2 for block erase and 3 for overwrite.
    const std::uint32_t action = command == Cmd::NvmeSanitizeCrypto ? 4 : command == Cmd::NvmeSanitizeBlock ? 2 : 3;
    platform::NvmeCommand sanitize;
    sanitize.opcode = kNvmeSanitize;
    // AUSE: a failed sanitize may be left with Exit Failure Mode rather than only by another
    // sanitize, so a failure never leaves the drive unusable. One overwrite pass.
    sanitize.cdw10 = action | 1u << 3 | (action == 3 ? 1u << 4 : 0u);
    const platform::NvmeCompletion sent = commands.Nvme(sanitize);
    if (sent.error != 0) return Finished(TFirmwareRun::Failed, "the kernel did not send it: " + SystemErrorText(sent.error));
    // A non-zero status means the sanitize never started. NvmeRefusal decides between a rejection
    // and a failure.
    if (sent.status != 0)
        return Finished(NvmeRefusal(sent.status) ? TFirmwareRun::Refused : TFirmwareRun::Failed, NvmeStatusText(sent.status));
    platform::NvmeCommand log;
    log.opcode = kNvmeGetLogPage;
    log.nsid = 0xFFFFFFFF;
    // Reads the Sanitize Status log across all namespaces. NUMD is the dword count minus one, 512
    // / 4 - 1 = 127, placed from bit 16.
    log.cdw10 = kSanitizeStatusLog | (512u / 4u - 1u) << 16;
    log.readLength = 512;
    for (;;) {
        Wait(settings);
        const platform::NvmeCompletion status = commands.Nvme(log);
        if (!status.ok() || status.data.size() < 4)
            return Finished(TFirmwareRun::Failed, "accepted, but its Sanitize Status log could not be read (" +
                                                      (status.error ? SystemErrorText(status.error) : NvmeStatusText(status.status)) + ")");
        // Bytes 0 and 1 are progress out of 65536. Byte 2 bits 2:0 give the state: 2 running, 1
        // completed, 4 completed without deallocation, 3 failed; any other value, including 0,
        // means no sanitize ran.
        const std::uint32_t progress = status.data[0] | status.data[1] << 8;
        const unsigned state = status.data[2] & 0x07;
        switch (state) {
            case 2:
                if (settings.Progress) settings.Progress(progress);
                continue;
            case 1:
            case 4:
                // 65536 is one past the largest 16-bit progress, so a caller can tell "done" from
                // any step the drive reports.
                if (settings.Progress) settings.Progress(65536);
                return Finished(TFirmwareRun::Done, state == 1 ? "success; Sanitize Status log: completed"
                                                               : "success; Sanitize Status log: completed without deallocation");
            case 3: {
                platform::NvmeCommand exit;
                exit.opcode = kNvmeSanitize;
                // The outcome is reported whether or not the drive leaves failure mode, so the
                // message says what state the drive is in.
                exit.cdw10 = 1;  // Exit Failure Mode
                const platform::NvmeCompletion left = commands.Nvme(exit);
                return Finished(TFirmwareRun::Failed, std::string("Sanitize Status log: failed") +
                                                          (left.ok() ? "; the drive was taken out of its failure mode"
                                                                     : "; the drive stays in its failure mode (" +
                                                                           (left.error ? SystemErrorText(left.error) : NvmeStatusText(left.status)) + ")"));
            }
            default:
                return Finished(TFirmwareRun::Failed, "accepted, but its Sanitize Status log says no sanitize ran");
        }
    }
}

// Format NVM finishes inside the command itself, so there is no polling and no progress; the long
// timeout covers it.
TFirmwareRun NvmeFormat(DriveCommands& commands, const TFirmwareFacts& facts, Cmd command) {
    platform::NvmeCommand format;
    format.opcode = kNvmeFormat;
    format.nsid = facts.Namespace;
    const std::uint32_t ses = command == Cmd::NvmeFormatCrypto ? 2 : 1;
    // The namespace keeps its block size, metadata and protection: only the data goes.
    format.cdw10 = (facts.FormatIndex & 0x0F) | (facts.MetadataInline ? 1u << 4 : 0u) |
                   (facts.ProtectionSettings & 0x07) << 5 | ((facts.ProtectionSettings >> 3) & 1u) << 8 | ses << 9 |
                   ((facts.FormatIndex >> 4) & 0x03) << 12;
    format.timeoutMs = kLongCommandMs;
    const platform::NvmeCompletion sent = commands.Nvme(format);
    if (sent.error != 0) return Finished(TFirmwareRun::Failed, "the kernel did not send it: " + SystemErrorText(sent.error));
    if (sent.status != 0)
        return Finished(NvmeRefusal(sent.status) ? TFirmwareRun::Refused : TFirmwareRun::Failed, NvmeStatusText(sent.status));
    return Finished(TFirmwareRun::Done, "success (NVMe status 0)");
}

// ---- ATA -------------------------------------------------------------------------------------

struct AtaAnswer {
    // Kept whole so callers can read data such as the IDENTIFY sector.
    platform::ScsiCompletion completion;
    AtaRegisters registers;
    // refused and failed are never both set; neither set means success.
    bool refused = false;
    bool failed = false;
    std::string text;
};

// Sends one ATA command and sorts the answer, in this order: a kernel error, then ABRT as a
// refusal, then ERR or DF (0x21) as a failure, then, with no registers, the SCSI sense key. A
// CHECK CONDITION that carries registers with neither bit set is success, because CK_COND always
// returns one.
AtaAnswer SendAta(DriveCommands& commands, const AtaTask& task) {
    AtaAnswer answer;
    answer.completion = commands.Scsi(AtaPassThrough(task));
    answer.registers = AtaRegistersOf(answer.completion.sense);
    if (answer.completion.error != 0) {
        answer.failed = true;
        answer.text = "the kernel did not send it: " + SystemErrorText(answer.completion.error);
    } else if (AtaAborted(answer.registers)) {
        answer.refused = true;
        answer.text = "aborted by the drive (" + AtaText(answer.registers) + ")";
    } else if (answer.registers.present && (answer.registers.status & 0x21)) {
        answer.failed = true;
        answer.text = "error (" + AtaText(answer.registers) + ")";
    } else if (!answer.registers.present && answer.completion.status == 2) {
        const SenseCodes codes = SenseOf(answer.completion.sense);
        answer.refused = codes.key == 0x05;
        answer.failed = !answer.refused;
        answer.text = SenseText(codes);
    } else {
        answer.text = answer.registers.present ? AtaText(answer.registers) : "success";
    }
    return answer;
}

TFirmwareRun AtaSanitize(DriveCommands& commands, Cmd command, const TFirmwareSettings& settings) {
    AtaTask task;
    task.command = kAtaSanitize;
    task.extended = true;
    // FAILURE MODE (count bit 4): a failed sanitize can be cleared by a status command.
    task.count = 0x0010;
    switch (command) {
        case Cmd::AtaSanitizeCrypto: task.feature = kAtaCryptoScramble; task.lba = 0x43727970; break;  // "Cryp"
        case Cmd::AtaSanitizeBlock: task.feature = kAtaBlockErase; task.lba = 0x426B4572; break;        // "BkEr"
        default:
            // "OW" and a pattern of zeros, one pass.
            task.feature = kAtaOverwrite;
            // The low 32 bits of the LBA hold the overwrite pattern, here zero, which is the byte
            // FirmwareExpectedByte expects afterwards.
            task.lba = 0x4F5700000000ULL;
            task.count |= 0x0001;
            break;
    }
    const AtaAnswer sent = SendAta(commands, task);
    if (sent.refused) return Finished(TFirmwareRun::Refused, sent.text);
    if (sent.failed) return Finished(TFirmwareRun::Failed, sent.text);
    // SANITIZE STATUS EXT with a count of 0 only asks for status and clears nothing.
    AtaTask status;
    status.command = kAtaSanitize;
    status.extended = true;
    status.feature = kAtaSanitizeStatus;
    for (;;) {
        Wait(settings);
        const AtaAnswer now = SendAta(commands, status);
        // A status command that errors or is aborted is taken to mean the sanitize failed.
        if (now.failed || now.refused) {
            // Clear the failure, so that the drive leaves its sanitize state.
            AtaTask clear = status;
            // Count bit 0 asks the drive to clear the failed sanitize. This is allowed because the
            // sanitize was started with failure mode set.
            clear.count = 0x0001;
            const AtaAnswer cleared = SendAta(commands, clear);
            return Finished(TFirmwareRun::Failed, "sanitize status: " + now.text +
                                                      (cleared.failed || cleared.refused ? "; the failure could not be cleared"
                                                                                         : "; the failure was cleared"));
        }
        const AtaRegisters& r = now.registers;
        // The low 16 bits of the LBA are the progress, out of 65536.
        const auto progress = static_cast<std::uint32_t>(r.lba & 0xFFFF);
        // With the full count known, bit 14 means in progress. With fixed-format sense only the
        // high-count flag is known, so a progress strictly between 0 and 0xFFFF stands in: flag
        // set with 0x4000 reads as a quarter done and polls again.
        const bool inProgress = r.countHighKnown ? (r.count & 0x4000) != 0
                                                 : r.countHighNonZero && progress != 0 && progress != 0xFFFF;
        if (inProgress) {
            if (settings.Progress) settings.Progress(progress);
            continue;
        }
        // Count bit 15 means completed without error. When the count is not known, reaching this
        // point counts as done.
        if (r.countHighKnown && !(r.count & 0x8000))
            return Finished(TFirmwareRun::Failed, "the sanitize status says it did not complete (" + AtaText(r) + ")");
        if (settings.Progress) settings.Progress(65536);
        return Finished(TFirmwareRun::Done, "success; sanitize status: completed without error");
    }
}

// Builds the 512-byte sector the security commands take. Word 0 is the control word: bit 0 clear
// selects the user password, and bit 1 requests the enhanced erase. The password follows from byte
// 2 and is the same in every call, so DISABLE PASSWORD can undo SET PASSWORD.
AtaAnswer SecuritySector(DriveCommands& commands, std::uint8_t command, std::uint16_t control, std::uint32_t timeoutMs) {
    AtaTask task;
    task.command = command;
    task.protocol = AtaProtocol::PioOut;
    task.count = 1;
    task.out.assign(512, 0);
    task.out[0] = static_cast<std::uint8_t>(control);
    task.out[1] = static_cast<std::uint8_t>(control >> 8);
    // The user password this erase sets and then uses; a drive never keeps it (see below).
    const std::string password = "Vantor";
    std::copy(password.begin(), password.end(), task.out.begin() + 2);
    task.timeoutMs = timeoutMs;
    return SendAta(commands, task);
}

// Sends SET PASSWORD, then ERASE PREPARE, then ERASE UNIT, with the prepare directly before the
// unit. Every path after a set password ends by checking for the password or removing it.
TFirmwareRun AtaSecurityErase(DriveCommands& commands, const TFirmwareFacts& facts, Cmd command) {
    const bool enhanced = command == Cmd::AtaSecurityEraseEnhanced;
    const AtaAnswer set = SecuritySector(commands, kAtaSetPassword, 0x0000, 60000);
    if (set.refused) return Finished(TFirmwareRun::Refused, "SECURITY SET PASSWORD " + set.text + "; no password was set");
    if (set.failed) return Finished(TFirmwareRun::Failed, "SECURITY SET PASSWORD: " + set.text);
    AtaTask prepare;
    prepare.command = kAtaErasePrepare;
    const AtaAnswer prepared = SendAta(commands, prepare);
    AtaAnswer erased;
    if (!prepared.failed && !prepared.refused) {
        const std::uint32_t minutes = enhanced ? facts.EnhancedEraseMinutes : facts.SecurityEraseMinutes;
        // The drive's estimate is doubled for margin and capped at eight hours, and 0 takes the
        // cap. For example, 60 minutes gives 60 × 2 × 60000 = 7,200,000 ms.
        const std::uint32_t timeout = minutes == 0 ? kLongCommandMs : std::min<std::uint32_t>(kLongCommandMs, minutes * 2u * 60000u);
        erased = SecuritySector(commands, kAtaEraseUnit, enhanced ? 0x0002 : 0x0000, timeout);
    }
    // When prepare failed, the erase was never sent, so the prepare's answer is the one to report.
    const AtaAnswer& stop = prepared.failed || prepared.refused ? prepared : erased;
    if (!stop.failed && !stop.refused) {
        // The erase clears the password; a drive that kept it gets it removed.
        AtaTask identify;
        identify.command = kAtaIdentify;
        identify.protocol = AtaProtocol::PioIn;
        identify.count = 1;
        const AtaAnswer after = SendAta(commands, identify);
        // Byte 256 is the low byte of word 128, whose bit 1 says a password is still enabled. An
        // IDENTIFY without 512 bytes of data counts as not kept.
        const bool kept = after.completion.data.size() == 512 && (after.completion.data[256] & 0x02);
        if (kept) (void)SecuritySector(commands, kAtaDisablePassword, 0x0000, 60000);
        return Finished(TFirmwareRun::Done, "success (" + erased.text + ")" +
                                                (kept ? "; the password it kept was removed" : "; the drive cleared its password"));
    }
    // A drive must never be left locked by a password nobody knows of.
    const AtaAnswer disabled = SecuritySector(commands, kAtaDisablePassword, 0x0000, 60000);
    const std::string password = disabled.failed || disabled.refused
                                     ? "; the password 'Vantor' could not be removed (" + disabled.text + "): unlock the drive with it"
                                     : "; the password set for it was removed again";
    // Comparing stop's address with prepared tells which of the two steps stopped the erase.
    return Finished(stop.refused ? TFirmwareRun::Refused : TFirmwareRun::Failed,
                    std::string(stop.refused ? "" : "failed: ") + (&stop == &prepared ? "SECURITY ERASE PREPARE " : "SECURITY ERASE UNIT ") +
                        stop.text + password);
}

// ---- SCSI ------------------------------------------------------------------------------------

TFirmwareRun ScsiSanitize(DriveCommands& commands, Cmd command, const TFirmwareSettings& settings) {
    // These are the same service actions ScsiFactsOf queries.
    const std::uint8_t action = command == Cmd::ScsiSanitizeCrypto ? 0x03 : command == Cmd::ScsiSanitizeBlock ? 0x02 : 0x01;
    platform::ScsiCommand sanitize;
    // IMMED: the drive answers at once and the erase is watched through REQUEST SENSE. AUSE, as
    // for NVMe: a failure can be left with EXIT FAILURE MODE.
    sanitize.cdb = {kScsiSanitize, static_cast<std::uint8_t>(0x80 | 0x20 | action), 0, 0, 0, 0, 0, 0, 0, 0};
    if (action == 0x01) {
        // Parameter list: byte 0 is an overwrite count of 1, bytes 2 and 3 a pattern length of 4,
        // and bytes 4 to 7 the zero pattern. Its length, 8, goes into CDB byte 8.
        sanitize.write = {0x01, 0, 0, 4, 0, 0, 0, 0};  // one pass of a 4-byte pattern of zeros
        sanitize.cdb[8] = static_cast<std::uint8_t>(sanitize.write.size());
    }
    const platform::ScsiCompletion sent = commands.Scsi(sanitize);
    if (ScsiRefused(sent))
        return Finished(TFirmwareRun::Refused, sent.error ? SystemErrorText(sent.error) : SenseText(SenseOf(sent.sense)));
    if (sent.status != 0) return Finished(TFirmwareRun::Failed, SenseText(SenseOf(sent.sense)));
    platform::ScsiCommand ask;
    // REQUEST SENSE returns the sense as ordinary data, so it is parsed from answer.data, not
    // answer.sense.
    ask.cdb = {kScsiRequestSense, 0, 0, 0, 252, 0};
    ask.readLength = 252;
    for (;;) {
        Wait(settings);
        const platform::ScsiCompletion answer = commands.Scsi(ask);
        if (answer.error != 0 || answer.status != 0)
            return Finished(TFirmwareRun::Failed, "REQUEST SENSE failed while the sanitize ran");
        const SenseCodes codes = SenseOf(answer.data);
        // NOT READY with 04/1B means the sanitize is still in progress.
        if (codes.key == 0x02 && codes.asc == 0x04 && codes.ascq == 0x1B) {
            if (settings.Progress && codes.progressValid) settings.Progress(codes.progress);
            continue;
        }
        // 31/03 is a failed SANITIZE, and service action 0x1F exits failure mode.
        if (codes.asc == 0x31 && codes.ascq == 0x03) {
            platform::ScsiCommand exit;
            exit.cdb = {kScsiSanitize, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0};
            const platform::ScsiCompletion left = commands.Scsi(exit);
            return Finished(TFirmwareRun::Failed, "SANITIZE failed (" + SenseText(codes) + ")" +
                                                      (left.error == 0 && left.status == 0 ? "; the drive left its failure mode"
                                                                                           : "; the drive stays in its failure mode"));
        }
        // Any other sense, NO SENSE included, counts as finished.
        if (settings.Progress) settings.Progress(65536);
        return Finished(TFirmwareRun::Done, "success; REQUEST SENSE: " + SenseText(codes));
    }
}

TFirmwareRun ScsiFormatUnit(DriveCommands& commands) {
    platform::ScsiCommand format;
    // Without a parameter list the drive formats with its own defaults. The call blocks until the
    // format ends, up to the eight-hour timeout.
    format.cdb = {kScsiFormatUnit, 0, 0, 0, 0, 0};
    format.timeoutMs = kLongCommandMs;
    const platform::ScsiCompletion sent = commands.Scsi(format);
    if (ScsiRefused(sent))
        return Finished(TFirmwareRun::Refused, sent.error ? SystemErrorText(sent.error) : SenseText(SenseOf(sent.sense)));
    if (sent.status != 0) return Finished(TFirmwareRun::Failed, SenseText(SenseOf(sent.sense)));
    return Finished(TFirmwareRun::Done, "success (GOOD status)");
}

}  // namespace

// Tries NVMe first, then ATA pass-through, and falls back to SCSI for any drive the other two do
// not identify.
TFirmwareFacts ReadFirmwareFacts(DriveCommands& commands) {
    // The node says itself whether it is an NVMe namespace; sysfs's transport may not know.
    if (const std::uint32_t nsid = commands.NvmeNamespace(); nsid != 0) return NvmeFactsOf(commands, nsid);
    AtaTask identify;
    identify.command = kAtaIdentify;
    identify.protocol = AtaProtocol::PioIn;
    identify.count = 1;
    // With CK_COND the drive's answer comes as a CHECK CONDITION carrying its registers; the
    // data is what tells an ATA drive from a SCSI one that refused the pass-through.
    const AtaAnswer ata = SendAta(commands, identify);
    const auto& data = ata.completion.data;
    if (!ata.failed && !ata.refused && data.size() == 512 &&
        std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b != 0; }))
        return AtaFacts(data);
    return ScsiFactsOf(commands);
}

// Settings reach only the sanitizes, and facts only the Format NVM and security erase. None falls
// through to "no command".
TFirmwareRun RunFirmwareCommand(DriveCommands& commands, const TFirmwareFacts& facts, TFirmwareCommand command,
                                const TFirmwareSettings& settings) {
    switch (command) {
        case Cmd::NvmeSanitizeCrypto:
        case Cmd::NvmeSanitizeBlock:
        case Cmd::NvmeSanitizeOverwrite: return NvmeSanitize(commands, command, settings);
        case Cmd::NvmeFormatCrypto:
        case Cmd::NvmeFormatErase: return NvmeFormat(commands, facts, command);
        case Cmd::AtaSanitizeCrypto:
        case Cmd::AtaSanitizeBlock:
        case Cmd::AtaSanitizeOverwrite: return AtaSanitize(commands, command, settings);
        case Cmd::AtaSecurityErase:
        case Cmd::AtaSecurityEraseEnhanced: return AtaSecurityErase(commands, facts, command);
        case Cmd::ScsiSanitizeCrypto:
        case Cmd::ScsiSanitizeBlock:
        case Cmd::ScsiSanitizeOverwrite: return ScsiSanitize(commands, command, settings);
        case Cmd::ScsiFormatUnit: return ScsiFormatUnit(commands);
        case Cmd::None: break;
    }
    return Finished(TFirmwareRun::Failed, "no command");
}

}  // namespace vantor
