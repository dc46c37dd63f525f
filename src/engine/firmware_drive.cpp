// The drive's own erase, proved. Before the command a sample of the drive's blocks is kept (their
// hashes); afterwards every block is read back past the page cache and compared with what the
// erase promises (a byte the whole drive must read as) and, for the sample, with what it held
// before. A drive that reported success and still returns its old blocks is caught here, whatever
// its completion said.

#include "engine/firmware_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/drive_commands.h"

namespace vantor {

namespace {

// Blocks are the unit of sampling and comparison; reads go a chunk at a time; at most this many
// block positions are sampled.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kChunk = 4u << 20;
constexpr std::size_t kSampleBlocks = 256;

// Memory from aligned_alloc is released with free, so the deleter calls it directly.
struct AlignedFree {
    void operator()(std::uint8_t* data) const { std::free(data); }
};
using Buffer = std::unique_ptr<std::uint8_t, AlignedFree>;

// Aligned to the read-back alignment so that the same buffer works when the reader was opened with
// O_DIRECT.
Buffer AlignedBuffer(std::size_t size) {
    return Buffer(static_cast<std::uint8_t*>(std::aligned_alloc(platform::kReadBackAlignment, size)));
}

// Compares the block with itself shifted by one byte: equal only when every byte matches the next,
// so all match the first; empty and one-byte blocks count as uniform.
bool Uniform(const std::uint8_t* block, std::size_t length) {
    return length == 0 || std::memcmp(block, block + 1, length - 1) == 0;
}

struct Sample {
    std::uint64_t offset = 0;
    std::uint64_t hash = 0;
};

// Blocks spread over the drive that hold something (a block of one repeated byte proves nothing
// about being erased), with their hashes.
StepResult TakeSample(platform::File& reader, std::uint64_t size, std::vector<Sample>& sample) {
    // A drive smaller than one block yields an empty sample and no failure.
    const std::uint64_t blocks = size / kBlock;
    if (blocks == 0) return {};
    const Buffer buffer = AlignedBuffer(kBlock);
    const std::uint64_t count = std::min<std::uint64_t>(blocks, kSampleBlocks);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Multiplying before dividing spreads the positions: with 1000 blocks and count 256, i = 1
        // and 2 give blocks 3 and 7. With fewer than 256 blocks, every block is taken.
        const std::uint64_t offset = (blocks * i / count) * kBlock;
        std::size_t got = 0;
        if (const platform::Status status = reader.ReadAt(offset, buffer.get(), kBlock, got); !status.ok())
            return StepResult::Fail(ssVerify, status.error, "the drive could not be read before its erase");
        // Short reads and blocks of one repeated byte are skipped, so the sample can hold fewer
        // than count entries; offsets come out ascending, which ReadAll relies on.
        if (got == kBlock && !Uniform(buffer.get(), kBlock)) sample.push_back({offset, HashBlock(buffer.get(), kBlock)});
    }
    return {};
}

struct ReadBackFound {
    std::uint64_t differing = 0;  // bytes not as the erase promises
    std::uint64_t firstDiffering = 0;
    std::uint64_t unchanged = 0;  // sampled blocks that still read as before
    std::uint64_t firstUnchanged = 0;
};

// Reads the whole drive in order, checking each block against the promised byte when there is one
// and against the sample's hashes; cancellation is polled once per chunk.
StepResult ReadAll(platform::File& reader, std::uint64_t size, std::optional<std::uint8_t> expected,
                   const std::vector<Sample>& sample, TDriveProgress& progress, const std::function<bool()>& cancelled,
                   ReadBackFound& found) {
    const Buffer buffer = AlignedBuffer(kChunk);
    if (!buffer) return StepResult::Fail(ssVerify, ENOMEM);
    auto next = sample.begin();
    // Replaces the 65536-step scale of the command phase with bytes.
    progress.Total = size;
    for (std::uint64_t done = 0; done < size;) {
        if (cancelled && cancelled()) return StepResult::Fail(ssCancelled, 0);
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
        std::size_t got = 0;
        if (const platform::Status status = reader.ReadAt(done, buffer.get(), want, got); !status.ok())
            return StepResult::Fail(ssVerify, status.error,
                                    "the drive could not be read back at offset " + std::to_string(done) + ": " +
                                        SystemErrorText(status.error));
        // A zero-byte read before the expected size means the drive is shorter than planned.
        if (got == 0) return StepResult::Fail(ssVerify, 0, "the drive ended at offset " + std::to_string(done) + " on reading back");
        for (std::size_t at = 0; at < got; at += kBlock) {
            const std::uint8_t* block = buffer.get() + at;
            const std::size_t length = std::min(kBlock, got - at);
            const std::uint64_t offset = done + at;
            // The fast path accepts a block whose first byte matches and whose bytes are all
            // equal; otherwise each byte is counted. Example: expected 0x00 with bytes 10 and 20
            // differing gives bad 2 and first 10.
            if (expected && !(block[0] == *expected && Uniform(block, length))) {
                std::size_t bad = 0, first = length;
                for (std::size_t i = 0; i < length; ++i) {
                    if (block[i] == *expected) continue;
                    first = std::min(first, i);
                    ++bad;
                }
                // Only the first differing block sets the offset reported.
                if (found.differing == 0) found.firstDiffering = offset + first;
                found.differing += bad;
            }
            // The sample and the blocks both ascend, so the iterator only moves forward and each
            // sampled block is compared at most once.
            for (; next != sample.end() && next->offset < offset; ++next) {
            }
            // A short tail block never matches a sample, since only full blocks were sampled.
            if (next != sample.end() && next->offset == offset && length == kBlock &&
                HashBlock(block, kBlock) == next->hash) {
                if (found.unchanged == 0) found.firstUnchanged = offset;
                ++found.unchanged;
            }
        }
        done += got;
        progress.Done = done;
    }
    return {};
}

std::string ByteText(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

}  // namespace

// Only asks the drive what it offers and chooses a command; nothing is run. When the drive cannot
// be opened, the choice carries just the refusal.
TFirmwareChoice PlanFirmwareErase(const platform::Drive& drive, const TFirmwareRequest& request) {
    platform::File device;
    if (const platform::Status status = platform::OpenDriveToAsk(drive.path, device); !status.ok()) {
        TFirmwareChoice choice;
        choice.Refusal = "the drive could not be asked what it offers: " + SystemErrorText(status.error);
        return choice;
    }
    // Commands come from the request when it supplies a factory (tests replay through it),
    // otherwise from the platform.
    const std::unique_ptr<platform::DriveCommands> commands =
        request.Commands ? request.Commands(device.Descriptor()) : platform::DriveCommandsOf(device.Descriptor());
    return ChooseFirmwareErase(ReadFirmwareFacts(*commands), request.Ask);
}

// The order matters: choose, open the reader, sample, run the command, flush, drop the cache, read
// back, then judge. The sample must precede the command, or there would be nothing to compare.
StepResult EraseWithFirmware(platform::File& device, std::uint64_t size, const TFirmwareRequest& request,
                             TDriveProgress& progress,
                             const std::function<bool()>& cancelled, TShredReport& report) {
    // The report's firmware section exists before any step can fail, so every refusal below still
    // records what was asked and answered.
    TShredReport::Firmware& firmware = report.FirmwareErase.emplace();
    firmware.Asked = FirmwareAskName(request.Ask);
    const std::unique_ptr<platform::DriveCommands> commands =
        request.Commands ? request.Commands(device.Descriptor()) : platform::DriveCommandsOf(device.Descriptor());
    const TFirmwareFacts facts = ReadFirmwareFacts(*commands);
    const TFirmwareChoice choice = ChooseFirmwareErase(facts, request.Ask);
    if (choice.Command == TFirmwareCommand::None) {
        firmware.Answer = choice.Refusal;
        // A refusal whose text begins with "not supported" maps to ssNotSupported; any other
        // refusal maps to ssFirmware.
        const bool unsupported = choice.Refusal.rfind("not supported", 0) == 0;
        return StepResult::Fail(unsupported ? ssNotSupported : ssFirmware, 0, choice.Refusal);
    }
    firmware.Command = FirmwareCommandTitle(choice.Command);
    // With no promised byte, only the sample check can catch old data.
    const std::optional<std::uint8_t> expected = FirmwareExpectedByte(facts, choice.Command);

    platform::File reader;
    bool direct = false;
    // The reader is opened and the sample taken before the command, so a drive that cannot be read
    // back is refused before it is changed.
    if (const platform::Status status = platform::OpenReadBack(device, reader, direct); !status.ok())
        return StepResult::Fail(ssVerify, status.error, "the drive cannot be read back: " + SystemErrorText(status.error));
    std::vector<Sample> sample;
    if (StepResult taken = TakeSample(reader, size, sample); !taken.ok()) return taken;

    progress.Firmware = true;
    // During the command, Total stays at 65536 and Done takes whatever the command's progress
    // callback reports.
    progress.Total = 65536;
    progress.Done = 0;
    TFirmwareSettings settings;
    settings.Poll = request.Poll;
    settings.Progress = [&](std::uint32_t done) { progress.Done = done; };
    const TFirmwareRun run = RunFirmwareCommand(*commands, facts, choice.Command, settings);
    progress.Firmware = false;
    firmware.Answer = run.Answer;
    if (run.result == TFirmwareRun::Refused)
        return StepResult::Fail(ssNotSupported, 0, "not supported by the drive: it refused " + firmware.Command + " (" + run.Answer + ")");
    if (run.result == TFirmwareRun::Failed)
        return StepResult::Fail(ssFirmware, 0, firmware.Command + " failed: " + run.Answer);

    // The command changed the media behind the kernel's back: what the page cache holds of the
    // drive is the old data.
    (void)platform::FlushDeviceBuffers(device.Descriptor());
    // With O_DIRECT the reads bypass the page cache, so there is nothing to drop.
    if (!direct) (void)platform::DropCachedPages(reader);
    progress.Verifying = true;
    ReadBackFound found;
    const StepResult read = ReadAll(reader, size, expected, sample, progress, cancelled, found);
    progress.Verifying = false;
    if (!read.ok()) return read;
    std::string how = std::string("whole drive read back") + (direct ? " with O_DIRECT" : " past the dropped page cache") +
                      (expected ? ", compared with " + ByteText(*expected) : ", no pattern promised") + "; " +
                      std::to_string(sample.size()) + " blocks sampled before the erase";
    // Old data still readable is checked first and reported in place of any pattern mismatch.
    if (found.unchanged != 0) {
        firmware.ReadBack = how + ": " + std::to_string(found.unchanged) + " still read as before";
        return StepResult::Fail(ssFirmware, 0,
                                "failed: the drive reported success but its data is still readable (" +
                                    std::to_string(found.unchanged) + " of " + std::to_string(sample.size()) +
                                    " sampled blocks read as before, the first at offset " +
                                    std::to_string(found.firstUnchanged) + ")");
    }
    // differing can be nonzero only when a byte was promised, so expected holds a value here.
    if (found.differing != 0) {
        firmware.ReadBack = how + ": " + std::to_string(found.differing) + " bytes differ";
        return StepResult::Fail(ssFirmware, 0,
                                "failed: the drive reported success but " + std::to_string(found.differing) +
                                    " bytes do not read back as " + ByteText(*expected) + ", the first at offset " +
                                    std::to_string(found.firstDiffering));
    }
    // ReadBackHeld is set on this path alone; every failure returns before it.
    firmware.ReadBack = how + ": every byte as promised, no sampled block as before";
    firmware.ReadBackHeld = true;
    return {};
}

}  // namespace vantor
