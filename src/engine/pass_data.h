#pragma once
// Inside the engine: how the data of a pass is laid over the item, and how a pass is written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/report.h"
#include "engine/shredder.h"
#include "platform/platform.h"

namespace vantor {

// Whether pass `passNumber` of `method` writes pseudorandom data. Such a pass draws new data for
// every block: one block repeated over the item would let storage that compresses or deduplicates
// keep a single copy and leave the old cells alone.
bool IsRandomPass(TShredMethod method, std::int32_t passNumber);

// A stretch of bytes of the item (start, length).
using PassRange = platform::ByteRange;

// Sorted, with touching and overlapping stretches joined.
std::vector<PassRange> MergedRanges(std::vector<PassRange> ranges);

// Where one pass writes. Overwriting a hole would allocate it: a sparse file of 2 GiB with a few
// KiB of data would need 2 GiB of free space, and lose its holes. Preallocated (unwritten)
// extents are written, holes or not to SEEK_DATA: ext4 makes a zeroed range unwritten in place,
// and its blocks keep what the file held there.
struct PassPlan {
    // What the pass would cover without holes: the item to the end of its last cluster (the slack
    // behind the end of the file included), or the segment asked for.
    PassRange span;
    // The stretches of the span that hold the item's data, rounded out to whole clusters, sorted
    // and apart. A block device is one stretch, the span.
    std::vector<PassRange> ranges;
    std::uint64_t Bytes() const;
    std::uint64_t Largest() const;
};

// Plans a pass over an item of `size` bytes open as `fd`, rounded up to whole clusters of
// `cluster` bytes, or over the segment when `segmentOnly`. False when the sizes do not fit a signed
// 64-bit count. Where the file's map cannot be read, the whole span is planned.
bool PlanPass(int fd, bool blockDevice, std::uint64_t size, std::uint32_t cluster, bool segmentOnly,
              std::uint64_t segmentOffset, std::uint64_t segmentLength, PassPlan& plan);

// The cluster a pass over the regular file open as `fd` rounds up to. A file with other names is
// read through them after the erase: it keeps its own length, so no pass reaches past its end
// into the slack of its last block.
std::uint32_t PassCluster(int fd, const platform::EntryInfo& info);

// The bytes one pass writes over the regular file or block device open as `fd` (read-only will
// do) of `size` bytes on a file system of `cluster`-byte blocks: its data, holes left out, or of
// the segment when one is given. For the plan, the dry run and the progress totals: the same
// figure the erase's passes come to.
std::uint64_t DataBytesToWrite(int fd, std::uint64_t size, std::uint32_t cluster, bool segmentOnly = false,
                               std::uint64_t segmentOffset = 0, std::uint64_t segmentLength = UINT64_MAX);

// How a step of an item ended: ssNone when it went well.
struct StepResult {
    TShredStep step = ssNone;
    int error = 0;
    std::string reason;  // where the system's error text does not say it

    bool ok() const { return step == ssNone; }
    static StepResult Fail(TShredStep step, int error, std::string reason = {}) {
        return {step, error, std::move(reason)};
    }
};

// The data of one pass, block after block, in order.
class PassSource {
public:
    virtual ~PassSource() = default;
    // `length` bytes for the next block, valid until the next call; nullptr when the data cannot
    // be had (the pass then fails without writing the block).
    virtual const std::uint8_t* Next(std::size_t length) = 0;
    // Starts the data again from the first block, for reading the pass back; false when the data
    // cannot be had again (a custom handler's), and blocks are then checked by BlockHash.
    virtual bool Rewind() { return false; }
    // A hash of block `index` as it was handed out, for data that cannot be had again.
    virtual std::uint64_t BlockHash(std::size_t index) const {
        (void)index;
        return 0;
    }
};

struct PassCallbacks {
    // Before every block: cancel checks and message processing. May throw.
    std::function<void(std::uint64_t done)> BeforeBlock;
    // After every write that moved the pass on, with the bytes of the pass done so far.
    std::function<void(std::uint64_t done)> Written;
    // Large aligned pieces go past the page cache (O_DIRECT) where the file system allows it.
    bool TryDirect = false;
};

// The callbacks of a whole pass, for one of its ranges that begins `before` bytes into the pass.
// They refer to `callbacks`, which must outlive them.
PassCallbacks ShiftedCallbacks(const PassCallbacks& callbacks, std::uint64_t before);

// The data of pass `passNumber` of the shredder's method (or of its custom-data handler), in
// blocks of at most `blockSize` bytes. `keepHashes`: the pass will be read back and a custom
// handler's blocks cannot be had again.
std::unique_ptr<PassSource> MakeMethodSource(TShredder& shredder, std::int32_t passNumber, std::size_t blockSize,
                                             bool keepHashes = false);

// FNV-1a over a block, for the blocks of a custom handler that cannot be had again.
std::uint64_t HashBlock(const std::uint8_t* data, std::size_t length);

// What reading a pass back found.
struct VerifyResult {
    bool direct = false;            // read with O_DIRECT; else after dropping the cached pages
    std::uint64_t badBytes = 0;     // bytes that differ (a whole block where only hashes are known)
    std::uint64_t firstBad = 0;     // offset of the first of them in the item
};

// Reads `ranges` of a synced pass back from the device, bypassing the page cache, and compares
// them with the data `source` hands out again, in the blocks WritePass asked for. ssVerify with
// the system's error for a read that fails; a mismatch is ok() with result.badBytes > 0. `done`
// in the callbacks counts the bytes of all ranges read so far.
StepResult VerifyPass(platform::File& file, std::span<const PassRange> ranges, std::size_t blockSize,
                      PassSource& source, const PassCallbacks& callbacks, VerifyResult& result);
inline StepResult VerifyPass(platform::File& file, const PassRange& range, std::size_t blockSize, PassSource& source,
                             const PassCallbacks& callbacks, VerifyResult& result) {
    return VerifyPass(file, std::span<const PassRange>(&range, 1), blockSize, source, callbacks, result);
}


// Writes past the page cache go out in pieces this large, two of them held (one written, the next
// gathered). A direct write waits for the device, so a small one leaves it idle between two:
// measured against dd's 4 MiB direct writes on ext4 over a loop device, 4 MiB pieces took 1.1 to
// 1.5 times dd's time, 8 and 16 MiB about dd's own.
constexpr std::size_t kDirectPiece = 8u << 20;

// The one routine that writes a pass, for the engine's overwrite and the single-file erase alike:
// over each of `ranges` in turn, blocks of at most `blockSize` bytes from `source` (a range's last
// block a short one), partial writes continued, and one data sync at the end, so the pass is on
// the device when this returns ok. Through the page cache a data sync every 64 MiB keeps the
// final one short (and a cancel seen soon); with callbacks.TryDirect the aligned body of a range
// goes past the cache instead, and only its tail through it. `done` in the callbacks counts the
// bytes of all ranges written so far.
StepResult WritePass(platform::File& file, std::span<const PassRange> ranges, std::size_t blockSize,
                     PassSource& source, const PassCallbacks& callbacks);
inline StepResult WritePass(platform::File& file, const PassRange& range, std::size_t blockSize, PassSource& source,
                            const PassCallbacks& callbacks) {
    return WritePass(file, std::span<const PassRange>(&range, 1), blockSize, source, callbacks);
}

}  // namespace vantor
