#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>

#include "engine/pass_data.h"

namespace vantor {

namespace {

// Bounds the wait of the final sync of a pass and keeps the page cache from filling with a whole
// pass of dirty data.
constexpr std::uint64_t kSyncEvery = 64ull << 20;
constexpr std::size_t kAlignment = platform::kReadBackAlignment;

using Aligned = std::unique_ptr<std::uint8_t, void (*)(void*)>;

// Writes `length` bytes at `offset`, partial writes continued.
StepResult WriteAll(platform::File& file, std::uint64_t offset, const std::uint8_t* data, std::size_t length,
                    const PassCallbacks& callbacks, std::uint64_t passStart, std::uint64_t& done) {
    for (std::size_t sent = 0; sent < length;) {
        std::size_t written = 0;
        const platform::Status status = file.WriteAt(offset + sent, data + sent, length - sent, written);
        if (!status.ok()) return StepResult::Fail(ssWrite, status.error);
        // A write that reports success without progress would never end the pass.
        if (written == 0) return StepResult::Fail(ssWrite, 0, "the device took no more bytes");
        sent += written;
        done = offset + sent - passStart;
        if (callbacks.Written) callbacks.Written(done);
    }
    return {};
}

// The pass through the page cache, from byte `from` of the range on, with a data sync every
// kSyncEvery bytes. `pending`/`pendingLength`: bytes of the current source block not written yet.
// `sinceSync` carries the bytes written since the last sync from one range of the pass to the next.
StepResult WriteBuffered(platform::File& file, const PassRange& range, std::size_t blockSize, PassSource& source,
                         const PassCallbacks& callbacks, std::uint64_t from, const std::uint8_t* pending,
                         std::size_t pendingLength, std::uint64_t& sinceSync) {
    std::uint64_t done = from;
    if (pendingLength > 0) {
        if (StepResult result = WriteAll(file, range.start + done, pending, pendingLength, callbacks, range.start, done);
            !result.ok())
            return result;
        sinceSync += pendingLength;
    }
    while (done < range.length) {
        if (callbacks.BeforeBlock) callbacks.BeforeBlock(done);
        const std::size_t chunk = range.length - done < blockSize ? static_cast<std::size_t>(range.length - done)
                                                                   : blockSize;
        const std::uint8_t* data = source.Next(chunk);
        if (data == nullptr) return StepResult::Fail(ssOther, 0, "the pass data could not be produced");
        if (StepResult result = WriteAll(file, range.start + done, data, chunk, callbacks, range.start, done); !result.ok())
            return result;
        sinceSync += chunk;
        if (sinceSync >= kSyncEvery && done < range.length) {
            if (const platform::Status status = file.SyncData(); !status.ok())
                return StepResult::Fail(ssSync, status.error);
            sinceSync = 0;
        }
    }
    return {};
}

// One piece written past the page cache, on a helper thread while the next piece is gathered.
struct PieceWrite {
    std::uint64_t offset = 0;  // in the range
    std::size_t length = 0;
    const std::uint8_t* data = nullptr;
    std::size_t sent = 0;
    int error = 0;
    bool stuck = false;  // success without progress
};

PieceWrite WritePiece(platform::File& file, std::uint64_t rangeStart, PieceWrite piece) {
    while (piece.sent < piece.length) {
        std::size_t written = 0;
        const platform::Status status =
            file.WriteAt(rangeStart + piece.offset + piece.sent, piece.data + piece.sent, piece.length - piece.sent, written);
        if (!status.ok()) {
            piece.error = status.error;
            break;
        }
        if (written == 0) {
            piece.stuck = true;
            break;
        }
        piece.sent += written;
    }
    return piece;
}

// The aligned body of the pass past the page cache, in kDirectPiece pieces gathered from the
// source's blocks (asked for in the same sizes as a buffered pass asks, so that a read-back
// gets the same data). One piece is written while the next is gathered: gathering costs about a
// quarter of a direct write's time on a fast disk, and the disk would wait for it. Stops at the
// last whole kAlignment unit; what is left of the block being gathered comes back in
// `rest`/`restLength` for the buffered tail. `done` says how far the pass got.
StepResult WriteDirect(platform::File& file, const PassRange& range, std::size_t blockSize, PassSource& source,
                       const PassCallbacks& callbacks, std::uint8_t* const staging[2], std::uint64_t& done,
                       const std::uint8_t*& rest, std::size_t& restLength) {
    const std::uint64_t body = range.length / kAlignment * kAlignment;
    std::uint64_t gathered = 0;  // bytes of the range handed out by the source
    std::uint64_t pieces = 0;    // bytes of the range gathered into pieces
    const std::uint8_t* block = nullptr;
    std::size_t blockLeft = 0;
    done = 0;
    // A future of std::async waits for its write when it goes, a cancel thrown meanwhile included:
    // no write outlives the pass.
    std::future<PieceWrite> inflight;
    // Takes the write in flight in: the pass moves on, or says why it failed. A write refused
    // with EINVAL (fcntl took O_DIRECT, the file system wants more alignment than ours) is done
    // again through the page cache, and `fellBack` says so.
    bool fellBack = false;
    const auto collect = [&]() -> StepResult {
        const PieceWrite piece = inflight.get();
        done += piece.sent;
        if (piece.sent > 0 && callbacks.Written) callbacks.Written(done);
        if (piece.stuck) return StepResult::Fail(ssWrite, 0, "the device took no more bytes");
        if (piece.error == 0) return {};
        if (piece.error != EINVAL) return StepResult::Fail(ssWrite, piece.error);
        if (const platform::Status status = platform::SetDirectWrites(file, false); !status.ok())
            return StepResult::Fail(ssWrite, status.error);
        fellBack = true;
        return WriteAll(file, range.start + done, piece.data + piece.sent, piece.length - piece.sent, callbacks,
                        range.start, done);
    };
    int current = 0;
    while (pieces < body) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kDirectPiece, body - pieces));
        std::uint8_t* const into = staging[current];
        for (std::size_t filled = 0; filled < length;) {
            if (blockLeft == 0) {
                if (callbacks.BeforeBlock) callbacks.BeforeBlock(done);
                const std::size_t chunk = range.length - gathered < blockSize
                                              ? static_cast<std::size_t>(range.length - gathered)
                                              : blockSize;
                block = source.Next(chunk);
                if (block == nullptr) return StepResult::Fail(ssOther, 0, "the pass data could not be produced");
                blockLeft = chunk;
                gathered += chunk;
            }
            const std::size_t take = std::min(blockLeft, length - filled);
            std::memcpy(into + filled, block, take);
            block += take;
            blockLeft -= take;
            filled += take;
        }
        if (inflight.valid()) {
            if (StepResult result = collect(); !result.ok()) return result;
            if (fellBack) {
                // The piece just gathered follows its predecessor through the page cache.
                if (StepResult result = WriteAll(file, range.start + done, into, length, callbacks, range.start, done);
                    !result.ok())
                    return result;
                break;
            }
        }
        inflight = std::async(std::launch::async, WritePiece, std::ref(file), range.start,
                              PieceWrite{pieces, length, into});
        pieces += length;
        current ^= 1;
    }
    if (inflight.valid()) {
        if (StepResult result = collect(); !result.ok()) return result;
    }
    rest = block;
    restLength = blockLeft;
    return {};
}

// One range of a pass, without the pass's final sync.
StepResult WriteRange(platform::File& file, const PassRange& range, std::size_t blockSize, PassSource& source,
                      const PassCallbacks& callbacks, std::uint64_t& sinceSync) {
    std::uint64_t done = 0;
    const std::uint8_t* rest = nullptr;
    std::size_t restLength = 0;
    // Past the page cache where the file system takes it: a copy into the cache costs about as
    // much as the device's write on a fast disk, and the periodic syncs stop the writing while
    // they run. A file system that refuses O_DIRECT gets the buffered pass.
    if (callbacks.TryDirect && range.start % kAlignment == 0 && range.length >= kDirectPiece &&
        platform::SetDirectWrites(file, true).ok()) {
        Aligned first(static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, kDirectPiece)), std::free);
        Aligned second(static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, kDirectPiece)), std::free);
        std::uint8_t* const staging[2] = {first.get(), second.get()};
        // A cancel thrown from a callback leaves the file as it found it too.
        struct DirectOff {
            platform::File& file;
            bool on = true;
            ~DirectOff() {
                if (on) (void)platform::SetDirectWrites(file, false);
            }
        } directOff{file};
        StepResult result = first && second
                                ? WriteDirect(file, range, blockSize, source, callbacks, staging, done, rest, restLength)
                                : StepResult::Fail(ssOther, ENOMEM, "no memory for the pass's buffers");
        directOff.on = false;
        if (const platform::Status status = platform::SetDirectWrites(file, false); !status.ok() && result.ok())
            result = StepResult::Fail(ssWrite, status.error);
        if (!result.ok()) return result;
    }
    return WriteBuffered(file, range, blockSize, source, callbacks, done, rest, restLength, sinceSync);
}

}  // namespace

PassCallbacks ShiftedCallbacks(const PassCallbacks& callbacks, std::uint64_t before) {
    PassCallbacks shifted;
    shifted.TryDirect = callbacks.TryDirect;
    if (callbacks.BeforeBlock)
        shifted.BeforeBlock = [&callbacks, before](std::uint64_t done) { callbacks.BeforeBlock(before + done); };
    if (callbacks.Written)
        shifted.Written = [&callbacks, before](std::uint64_t done) { callbacks.Written(before + done); };
    return shifted;
}

StepResult WritePass(platform::File& file, std::span<const PassRange> ranges, std::size_t blockSize,
                     PassSource& source, const PassCallbacks& callbacks) {
    if (blockSize == 0) return StepResult::Fail(ssBadInput, EINVAL, "no block to write from");
    std::uint64_t before = 0;
    std::uint64_t sinceSync = 0;
    for (const PassRange& range : ranges) {
        const StepResult result = before == 0 ? WriteRange(file, range, blockSize, source, callbacks, sinceSync)
                                              : WriteRange(file, range, blockSize, source,
                                                           ShiftedCallbacks(callbacks, before), sinceSync);
        if (!result.ok()) return result;
        before += range.length;
    }
    // Without this the new bytes could still sit in the page cache (or the device's own cache)
    // when the item is renamed or deleted, and the kernel drops a deleted file's dirty pages
    // unwritten: the old data would stay.
    if (const platform::Status status = file.SyncData(); !status.ok()) return StepResult::Fail(ssSync, status.error);
    return {};
}

}  // namespace vantor
