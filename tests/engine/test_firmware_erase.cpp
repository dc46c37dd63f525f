// The drive's own erase where no emulator offers it: NVMe sanitize with its progress and status
// log, ATA sanitize and security erase. A replayed drive answers with recorded completions (and,
// where it "erases", zeroes the loop device under the test), so the engine's choice, its waiting,
// its clean-up after a failure and the read-back that judges the result all run as on a drive.

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <map>

#include "engine/drive_erase.h"
#include "engine/firmware_wire.h"
#include "support/drive_fixtures.h"

namespace vantor {
namespace {

using platform::Drive;
using platform::NvmeCommand;
using platform::NvmeCompletion;
using platform::ScsiCommand;
using platform::ScsiCompletion;
using testing::MarkedDrive;

// NVMe Identify pages with the fields the choice reads.
std::vector<std::uint8_t> NvmeController(std::uint32_t sanicap, bool formats, std::uint8_t fna) {
    // The page is 4096 zero bytes, so every field the engine reads but this helper does not set
    // reads as zero.
    std::vector<std::uint8_t> page(4096, 0);
    page[256] = formats ? 0x02 : 0x00;
    // Writes sanicap little-endian over bytes 328 to 331; sanicap 0x07 gives page[328] = 0x07 and
    // the other three bytes zero.
    for (int i = 0; i < 4; ++i) page[328 + i] = static_cast<std::uint8_t>(sanicap >> (8 * i));
    page[524] = fna;
    return page;
}
// Only byte 33 is set from dlfeat; the cases in this file always pass 1.
std::vector<std::uint8_t> NvmeNamespacePage(std::uint8_t dlfeat) {
    std::vector<std::uint8_t> page(4096, 0);
    page[33] = dlfeat;
    return page;
}
std::vector<std::uint8_t> NamespaceList(std::uint32_t count) {
    std::vector<std::uint8_t> page(4096, 0);
    // Each entry takes four bytes and only its low byte is written, so count 2 yields IDs 1 and 2
    // at offsets 0 and 4. This only holds while count stays below 256.
    for (std::uint32_t i = 0; i < count; ++i) page[4 * i] = static_cast<std::uint8_t>(i + 1);
    return page;
}
// IDENTIFY DEVICE with words 59 (sanitize) and 128 (security) set.
std::vector<std::uint8_t> AtaIdentify(std::uint16_t word59, std::uint16_t word128) {
    std::vector<std::uint8_t> page(512, 0);
    page[0] = 0x40;  // a fixed disk
    // IDENTIFY words sit at byte 2 × word, little-endian: word 59 at bytes 118 and 119, word 128
    // at 256 and 257.
    page[118] = static_cast<std::uint8_t>(word59);
    page[119] = static_cast<std::uint8_t>(word59 >> 8);
    page[256] = static_cast<std::uint8_t>(word128);
    page[257] = static_cast<std::uint8_t>(word128 >> 8);
    return page;
}
std::vector<std::uint8_t> SanitizeLog(std::uint16_t progress, std::uint8_t state) {
    // Progress goes little-endian into bytes 0 and 1 and the state into byte 2, read back through
    // the kInProgress, kCompleted and kFailedState values below.
    std::vector<std::uint8_t> page(512, 0);
    page[0] = static_cast<std::uint8_t>(progress);
    page[1] = static_cast<std::uint8_t>(progress >> 8);
    page[2] = state;
    return page;
}
// Descriptor sense with the ATA Status Return descriptor, as a CK_COND pass-through returns it.
std::vector<std::uint8_t> AtaSense(std::uint8_t status, std::uint8_t error, std::uint16_t count, std::uint16_t lba) {
    // 22 bytes: an 8-byte header whose additional length at byte 7 is 14, followed by the 14-byte
    // descriptor beginning at byte 8.
    std::vector<std::uint8_t> sense(22, 0);
    sense[0] = 0x72;
    sense[1] = 0x01;
    sense[2] = 0x00;
    sense[3] = 0x1D;
    sense[7] = 14;
    sense[8] = 0x09;
    sense[9] = 0x0C;
    sense[11] = error;
    // The count is split high byte at 12, low byte at 13, while the lba keeps only its two low
    // bytes, at 15 and 17; status ends the buffer at 21.
    sense[12] = static_cast<std::uint8_t>(count >> 8);
    sense[13] = static_cast<std::uint8_t>(count);
    sense[15] = static_cast<std::uint8_t>(lba);
    sense[17] = static_cast<std::uint8_t>(lba >> 8);
    sense[21] = status;
    return sense;
}

// A drive that answers from a script: per NVMe opcode (and log or CNS) or ATA command (and
// feature) a queue of completions, the last one repeated. Every command sent is kept.
struct Replay {
    // Returned as the NVMe namespace ID; NvmeCompletion-based erases here set it to 1.
    std::uint32_t nsid = 0;
    std::map<std::uint32_t, std::deque<NvmeCompletion>> nvme;  // opcode << 8 | cdw10 low byte
    std::map<std::uint32_t, std::deque<ScsiCompletion>> ata;   // command << 16 | feature
    std::vector<NvmeCommand> nvmeSent;
    std::vector<firmware::AtaTask> ataSent;
    std::function<void()> onErase;  // what the drive does to its media when it erases

    // Only the low byte of cdw10 survives, so different CNS or log IDs under one opcode get
    // separate queues.
    static std::uint32_t NvmeKey(std::uint8_t opcode, std::uint32_t cdw10) { return opcode << 8 | (cdw10 & 0xFF); }
    template <typename T>
    static T Next(std::deque<T>& queue) {
        // The queue must not be empty. The front is copied out, and popped only while more answers
        // remain, so the last scripted answer repeats for every later call.
        T answer = queue.front();
        if (queue.size() > 1) queue.pop_front();
        return answer;
    }
};

class ReplayCommands : public platform::DriveCommands {
public:
    // Holds a reference: the Replay must outlive this object, and every ReplayCommands made over
    // it shares its script and its logs of sent commands.
    explicit ReplayCommands(Replay& replay) : replay_(replay) {}
    std::uint32_t NvmeNamespace() override { return replay_.nsid; }
    NvmeCompletion Nvme(const NvmeCommand& command) override {
        replay_.nvmeSent.push_back(command);
        // For sanitize only the action bits (cdw10 & 0x07) choose the queue, so an extra flag such
        // as 1 << 3 still finds key 4 (12 & 7 = 4).
        const std::uint32_t low = command.opcode == firmware::kNvmeSanitize ? command.cdw10 & 0x07 : command.cdw10;
        const auto found = replay_.nvme.find(Replay::NvmeKey(command.opcode, low));
        if (found == replay_.nvme.end()) return NvmeCompletion{0, 0x4001, 0, {}};  // Invalid Command Opcode
        NvmeCompletion answer = Replay::Next(found->second);
        // Media is changed only on a successful sanitize whose action is not 1, the action the
        // test below treats as leaving failure mode.
        if (command.opcode == firmware::kNvmeSanitize && answer.ok() && low != 1 && replay_.onErase) replay_.onErase();
        // Resizing gives the engine exactly the length it asked to read, padded with zeros or cut
        // short.
        answer.data.resize(command.readLength);
        return answer;
    }
    ScsiCompletion Scsi(const ScsiCommand& command) override {
        // Only a 16-byte CDB with opcode 0x85 is treated as ATA; anything else is refused with
        // status 2 and fixed-format sense.
        if (command.cdb.size() != 16 || command.cdb[0] != 0x85) {
            ScsiCompletion refused;
            refused.status = 2;
            refused.sense = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0x00};
            return refused;
        }
        firmware::AtaTask task;
        // The task is rebuilt from the CDB: command from byte 14, feature from bytes 3 and 4,
        // count from 5 and 6 (high byte first), and the write buffer as out.
        task.command = command.cdb[14];
        task.feature = static_cast<std::uint16_t>(command.cdb[3] << 8 | command.cdb[4]);
        task.count = static_cast<std::uint16_t>(command.cdb[5] << 8 | command.cdb[6]);
        task.out = command.write;
        replay_.ataSent.push_back(task);
        const auto found = replay_.ata.find(static_cast<std::uint32_t>(task.command) << 16 | task.feature);
        // An unscripted ATA command is answered with status 0x51 and error 0x04, which the
        // register test below reads as an abort.
        if (found == replay_.ata.end()) {
            ScsiCompletion aborted;
            aborted.status = 2;
            aborted.sense = AtaSense(0x51, 0x04, 0, 0);
            return aborted;
        }
        ScsiCompletion answer = Replay::Next(found->second);
        // A sanitize other than the status query, or SECURITY ERASE UNIT, counts as an erase.
        const bool erases = (task.command == firmware::kAtaSanitize && task.feature != firmware::kAtaSanitizeStatus) ||
                            task.command == firmware::kAtaEraseUnit;
        // The media is zeroed only when the scripted answer's status register reads 0x50, the
        // value AtaOk uses. An aborted erase therefore leaves the marker in place.
        if (erases && firmware::AtaRegistersOf(answer.sense).status == 0x50 && replay_.onErase) replay_.onErase();
        return answer;
    }

private:
    Replay& replay_;
};

// A completion whose three leading fields are zero, carrying the given data; ReplayCommands treats
// it as ok.
NvmeCompletion NvmeOk(std::vector<std::uint8_t> data = {}) { return NvmeCompletion{0, 0, 0, std::move(data)}; }
ScsiCompletion AtaOk(std::uint16_t count = 0, std::uint16_t lba = 0, std::vector<std::uint8_t> data = {}) {
    ScsiCompletion answer;
    // Status 2 with descriptor sense carries the returned registers as a CK_COND pass-through
    // would, and status 0x50 marks success.
    answer.status = 2;
    answer.sense = AtaSense(0x50, 0, count, lba);
    answer.data = std::move(data);
    return answer;
}

// What the drive's identify data offers, and what is chosen from it.
TEST(FirmwareChoice, TheStrongestOfferedEraseOrTheOneNamed) {
    // Every NVMe case uses namespace page dlfeat 1 and namespace ID 1; only the namespace count
    // varies.
    const auto nvme = [](std::uint32_t sanicap, bool formats, std::uint8_t fna, std::uint32_t namespaces = 1) {
        return NvmeFacts(NvmeController(sanicap, formats, fna), NvmeNamespacePage(1), 1, namespaces);
    };
    using C = TFirmwareCommand;
    using A = TFirmwareAsk;
    const struct {
        const char* what;
        TFirmwareFacts facts;
        TFirmwareAsk ask;
        TFirmwareCommand chosen;
        const char* refusal;  // part of it, when nothing is chosen
    } cases[] = {
        {"crypto before block erase and format", nvme(0x07, true, 0x04), A::Strongest, C::NvmeSanitizeCrypto, ""},
        {"block erase before format", nvme(0x06, true, 0x04), A::Strongest, C::NvmeSanitizeBlock, ""},
        {"a secure format with crypto erase", nvme(0, true, 0x04), A::Strongest, C::NvmeFormatCrypto, ""},
        {"a secure format", nvme(0, true, 0), A::Strongest, C::NvmeFormatErase, ""},
        {"overwrite last", nvme(0x04, true, 0), A::Strongest, C::NvmeFormatErase, ""},
        {"overwrite by name", nvme(0x04, true, 0), A::SanitizeOverwrite, C::NvmeSanitizeOverwrite, ""},
        {"crypto format not offered", nvme(0, true, 0), A::FormatCrypto, C::None, "not supported by the drive"},
        {"other namespaces keep sanitize out", nvme(0x03, true, 0, 2), A::Strongest, C::NvmeFormatErase, ""},
        {"and a format that reaches them all", nvme(0x03, true, 0x02, 2), A::Strongest, C::None, "2 namespaces"},
        {"nothing offered", nvme(0, false, 0), A::Strongest, C::None, "not supported by the drive"},
        {"ATA sanitize block erase", AtaFacts(AtaIdentify(0x9000, 0)), A::Strongest, C::AtaSanitizeBlock, ""},
        {"never a security erase unasked", AtaFacts(AtaIdentify(0, 0x0021)), A::Strongest, C::None, "not supported"},
        {"a security erase by name", AtaFacts(AtaIdentify(0, 0x0021)), A::SecurityEraseEnhanced,
         C::AtaSecurityEraseEnhanced, ""},
        {"never on a frozen drive", AtaFacts(AtaIdentify(0, 0x0009)), A::SecurityErase, C::None, "frozen"},
        {"never over a password", AtaFacts(AtaIdentify(0, 0x0003)), A::SecurityErase, C::None, "password is set"},
        {"no security feature set", AtaFacts(AtaIdentify(0, 0)), A::SecurityErase, C::None, "not supported"},
    };
    // Per the table, sanicap 0x07 yields crypto erase and 0x06 block erase. 0x04 alone leaves
    // Strongest on the format, so overwrite comes only by name. A second namespace rules sanitize
    // out, and with fna 0x02 as well nothing at all is chosen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TFirmwareChoice choice = ChooseFirmwareErase(c.facts, c.ask);
        EXPECT_EQ(choice.Command, c.chosen) << FirmwareCommandTitle(choice.Command);
        // The refusal is checked as a substring of the engine's text, so the wording around it can
        // change.
        EXPECT_NE(choice.Refusal.find(c.refusal), std::string::npos) << choice.Refusal;
    }
}

// The 6.1 kernels return the ATA registers of fixed-format sense at bytes 8 and 9; SAT's own
// layout puts them at 3 and 4. Both read as the same abort.
TEST(FirmwareChoice, AtaRegistersFromEitherSenseLayout) {
    const std::vector<std::uint8_t> sat = {0x70, 0, 0x01, 0x04, 0x51, 0x40, 0, 10, 0, 0, 0, 0, 0, 0x1D};
    const std::vector<std::uint8_t> kernel61 = {0x70, 0, 0x01, 0, 0, 0, 0, 10, 0x51, 0x04, 0, 0, 0, 0x1D};
    // Three sense layouts must yield the same registers: SAT's fixed format, the kernel's fixed
    // format and the descriptor format.
    for (const auto& sense : {sat, kernel61, AtaSense(0x51, 0x04, 0, 0)}) {
        const firmware::AtaRegisters registers = firmware::AtaRegistersOf(sense);
        EXPECT_TRUE(registers.present);
        EXPECT_EQ(registers.status, 0x51);
        EXPECT_EQ(registers.error, 0x04);
    }
}

std::optional<Drive> Listed(const std::string& path) {
    // Moving out of the listed entry is allowed because the vector is a temporary; a path not in
    // the list gives nullopt.
    for (Drive& drive : platform::ListDrives())
        if (drive.path == path) return std::move(drive);
    return std::nullopt;
}

// Zeroes the drive behind the erase's back, as a drive's own erase does.
std::function<void()> Zeroes(const std::string& device, std::uint64_t size) {
    // The path and size are captured by value, so the lambda can run long after the caller's
    // strings are gone.
    return [device, size] {
        const int fd = open(device.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Writes 1 MiB chunks until size is covered; for 8u << 20 that is eight pwrite calls. A
        // short write fails the ASSERT, which returns from the lambda only.
        const std::vector<char> zeros(1 << 20, 0);
        for (std::uint64_t done = 0; done < size; done += zeros.size())
            ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), static_cast<off_t>(done)), static_cast<ssize_t>(zeros.size()));
        // fsync pushes the zeros to the device before the engine's read-back judges the erase.
        fsync(fd);
        close(fd);
    };
}

TShredReport EraseReplayed(const MarkedDrive& target, Replay& replay, TFirmwareAsk ask) {
    // The drive must be found in the platform's list; if it is missing, the expectation fails and
    // an empty report is returned.
    const std::optional<Drive> chosen = Listed(target.Device());
    EXPECT_TRUE(chosen);
    if (!chosen) return {};
    TShredder shredder;
    TDriveProgress progress;
    TFirmwareRequest request;
    request.Ask = ask;
    // A zero poll interval lets the engine re-read status as fast as it asks, with no real wait.
    request.Poll = std::chrono::milliseconds(0);
    // The factory ignores its int argument and gives each call a fresh ReplayCommands over the
    // same Replay.
    request.Commands = [&](int) { return std::make_unique<ReplayCommands>(replay); };
    return EraseDrive(shredder, *chosen, TDriveFinish::None, progress, request);
}

// State values written into byte 2 of the sanitize status log.
constexpr std::uint8_t kInProgress = 2, kCompleted = 1, kFailedState = 3;

// An NVMe sanitize as drives answer it: chosen from Identify, watched through its status log to
// the end, and judged by reading the drive back, whatever the drive said.
TEST(FirmwareErase, NvmeSanitizeIsWatchedToItsEndAndProvedByTheReadBack) {
    const struct {
        const char* what;
        NvmeCompletion sanitize;
        std::vector<std::uint8_t> states;  // the status log, one look after another
        bool erases;                        // the drive really erases
        TShredOutcome outcome;
        TShredStep step;
        const char* said;
        bool exitsFailureMode;
    } cases[] = {
        {"erased", NvmeOk(), {kInProgress, kInProgress, kCompleted}, true, soDone, ssNone, "", false},
        {"success that erased nothing", NvmeOk(), {kCompleted}, false, soFailed, ssFirmware,
         "the drive reported success but its data is still readable", false},
        {"refused", NvmeCompletion{0, 0x4001, 0, {}}, {}, false, soFailed, ssNotSupported,
         "not supported by the drive: it refused NVMe Sanitize (crypto erase) (NVMe status 0x4001 (Invalid Command Opcode))", false},
        {"failed while it ran", NvmeOk(), {kInProgress, kFailedState}, false, soFailed, ssFirmware,
         "Sanitize Status log: failed; the drive was taken out of its failure mode", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Skipped, not failed, where no marked drive of 8 MiB can be made; Zeroes below covers the
        // same 8u << 20 bytes.
        MarkedDrive target(8, "NVME-REPLAY-");
        if (target.Device().empty()) GTEST_SKIP() << target.Reason();
        Replay replay;
        replay.nsid = 1;
        // Identify answers keyed by cdw10 1, 0 and 2: the controller page with sanicap 0x03, the
        // namespace page and a list of one namespace.
        replay.nvme[Replay::NvmeKey(firmware::kNvmeIdentify, 1)] = {NvmeOk(NvmeController(0x03, true, 0))};
        replay.nvme[Replay::NvmeKey(firmware::kNvmeIdentify, 0)] = {NvmeOk(NvmeNamespacePage(1))};
        replay.nvme[Replay::NvmeKey(firmware::kNvmeIdentify, 2)] = {NvmeOk(NamespaceList(1))};
        // Action 4 is the crypto sanitize this script expects the engine to pick; action 1
        // (leaving failure mode) always succeeds.
        replay.nvme[Replay::NvmeKey(firmware::kNvmeSanitize, 4)] = {c.sanitize};
        replay.nvme[Replay::NvmeKey(firmware::kNvmeSanitize, 1)] = {NvmeOk()};
        std::deque<NvmeCompletion> logs;
        for (std::size_t i = 0; i < c.states.size(); ++i)
            logs.push_back(NvmeOk(SanitizeLog(static_cast<std::uint16_t>(16384 * (i + 1)), c.states[i])));
        // In the refused case no log is scripted, and the looks counted below must then be zero.
        if (!logs.empty()) replay.nvme[Replay::NvmeKey(firmware::kNvmeGetLogPage, firmware::kSanitizeStatusLog)] = logs;
        // Only a drive that really erases zeroes its media; the "success that erased nothing" case
        // thus leaves the marker for the read-back to find.
        if (c.erases) replay.onErase = Zeroes(target.Device(), 8u << 20);

        const TShredReport report = EraseReplayed(target, replay, TFirmwareAsk::Strongest);
        EXPECT_EQ(report.Outcome, c.outcome) << report.Reason;
        EXPECT_EQ(report.Step, c.step);
        EXPECT_NE(report.Reason.find(c.said), std::string::npos) << report.Reason;
        ASSERT_TRUE(report.FirmwareErase);
        EXPECT_EQ(report.FirmwareErase->Command, "NVMe Sanitize (crypto erase)");
        // "Purge" and a held read-back come only with soDone, whatever the drive reported.
        EXPECT_EQ(report.Category, c.outcome == soDone ? "Purge" : "");
        EXPECT_EQ(report.FirmwareErase->ReadBackHeld, c.outcome == soDone);
        EXPECT_EQ(target.MarkerLeft(), !c.erases);
        // Unrestricted exit (AUSE) asked for, so that a failure can be left.
        const auto sent = std::find_if(replay.nvmeSent.begin(), replay.nvmeSent.end(),
                                       [](const NvmeCommand& one) { return one.opcode == firmware::kNvmeSanitize; });
        ASSERT_NE(sent, replay.nvmeSent.end());
        // 4u | 1u << 3 = 12: crypto action with the bit for unrestricted exit.
        EXPECT_EQ(sent->cdw10, 4u | 1u << 3);
        const bool exited = std::any_of(replay.nvmeSent.begin(), replay.nvmeSent.end(), [](const NvmeCommand& one) {
            return one.opcode == firmware::kNvmeSanitize && one.cdw10 == 1;
        });
        EXPECT_EQ(exited, c.exitsFailureMode);
        // The engine must stop reading the log at the first state that is not in progress: one Get
        // Log Page per scripted state and no more.
        const std::size_t looks = std::count_if(replay.nvmeSent.begin(), replay.nvmeSent.end(), [](const NvmeCommand& one) {
            return one.opcode == firmware::kNvmeGetLogPage;
        });
        EXPECT_EQ(looks, c.states.size());
    }
}

// ATA: a sanitize followed through SANITIZE STATUS EXT, and a security erase that the drive
// aborts after its password was set: the password is taken off again.
TEST(FirmwareErase, AtaSanitizeAndASecurityEraseThatNeverLeavesAPassword) {
    MarkedDrive target(8, "ATA-REPLAY-");
    if (target.Device().empty()) GTEST_SKIP() << target.Reason();
    {
        SCOPED_TRACE("sanitize block erase");
        Replay replay;
        // Keyed by command << 16 with feature 0; word 59 = 0x9000 is what the choice table maps to
        // ATA sanitize block erase.
        replay.ata[firmware::kAtaIdentify << 16] = {AtaOk(0, 0, AtaIdentify(0x9000, 0))};
        replay.ata[firmware::kAtaSanitize << 16 | firmware::kAtaBlockErase] = {AtaOk()};
        // Two status answers; the second repeats for any further SANITIZE STATUS EXT.
        replay.ata[firmware::kAtaSanitize << 16 | firmware::kAtaSanitizeStatus] = {AtaOk(0x4000, 0x4000),
                                                                                     AtaOk(0x8000, 0xFFFF)};
        replay.onErase = Zeroes(target.Device(), 8u << 20);
        const TShredReport report = EraseReplayed(target, replay, TFirmwareAsk::Strongest);
        EXPECT_EQ(report.Outcome, soDone) << report.Reason;
        EXPECT_EQ(report.Category, "Purge");
        EXPECT_EQ(report.FirmwareErase->Command, "ATA SANITIZE (block erase)");
        EXPECT_FALSE(target.MarkerLeft());
        ASSERT_GE(replay.ataSent.size(), 2u);
        EXPECT_EQ(replay.ataSent[1].count & 0x0010, 0x0010);  // FAILURE MODE: a failure can be cleared
    }
    MarkedDrive second(8, "ATA-SECURITY-");
    if (second.Device().empty()) GTEST_SKIP() << second.Reason();
    {
        SCOPED_TRACE("security erase aborted");
        Replay replay;
        // Word 128 = 0x0001 offers the security feature with no password set and the drive not
        // frozen.
        replay.ata[firmware::kAtaIdentify << 16] = {AtaOk(0, 0, AtaIdentify(0, 0x0001))};
        replay.ata[firmware::kAtaSetPassword << 16] = {AtaOk()};
        replay.ata[firmware::kAtaErasePrepare << 16] = {AtaOk()};
        replay.ata[firmware::kAtaDisablePassword << 16] = {AtaOk()};
        // SECURITY ERASE UNIT has no answer in the script: the drive aborts it.
        const TShredReport report = EraseReplayed(second, replay, TFirmwareAsk::SecurityErase);
        EXPECT_EQ(report.Outcome, soFailed);
        EXPECT_EQ(report.Step, ssNotSupported);
        EXPECT_NE(report.Reason.find("the password set for it was removed again"), std::string::npos) << report.Reason;
        ASSERT_FALSE(replay.ataSent.empty());
        EXPECT_EQ(replay.ataSent.back().command, firmware::kAtaDisablePassword);
        // The password goes in the data block from byte 2; removal must resend the same six bytes
        // the engine set.
        EXPECT_EQ(std::string(replay.ataSent.back().out.begin() + 2, replay.ataSent.back().out.begin() + 8), "Vantor");
        // The abort is answered with status 0x51, so onErase never runs and the marker remains.
        EXPECT_TRUE(second.MarkerLeft());
        EXPECT_EQ(report.Category, "");
    }
}

}  // namespace
}  // namespace vantor
