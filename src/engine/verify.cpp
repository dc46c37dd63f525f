// Reading a pass back: what the device holds after the sync, compared with the pass's data made
// again block by block, never kept whole in memory.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/pass_data.h"

namespace vantor {

namespace {

constexpr std::uint64_t kAlign = platform::kReadBackAlignment;

struct FreeAligned {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

// Reads [offset, offset + length) into `out`, as far as the item reaches; the bytes past its end
// count as missing. Direct reads cover the aligned window around the range.
platform::Status ReadBlock(platform::File& reader, bool direct, std::uint64_t offset, std::size_t length,
                           std::uint8_t* buffer, const std::uint8_t*& out, std::size_t& available) {
    const std::uint64_t start = direct ? offset / kAlign * kAlign : offset;
    const std::uint64_t end = direct ? (offset + length + kAlign - 1) / kAlign * kAlign : offset + length;
    std::size_t filled = 0;
    while (start + filled < end) {
        std::size_t got = 0;
        if (const platform::Status status = reader.ReadAt(start + filled, buffer + filled, end - start - filled, got);
            !status.ok())
            return status;
        if (got == 0) break;
        filled += got;
    }
    const std::size_t skip = static_cast<std::size_t>(offset - start);
    out = buffer + skip;
    available = filled > skip ? std::min(filled - skip, length) : 0;
    return platform::Status::Ok();
}

}  // namespace

std::uint64_t HashBlock(const std::uint8_t* data, std::size_t length) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
    return hash;
}

StepResult VerifyPass(platform::File& file, const PassRange& range, std::size_t blockSize, PassSource& source,
                      const PassCallbacks& callbacks, VerifyResult& result) {
    result = VerifyResult{};
    platform::File reader;
    if (const platform::Status status = platform::OpenReadBack(file, reader, result.direct); !status.ok())
        return StepResult::Fail(ssVerify, status.error);
    const bool replay = source.Rewind();
    const std::size_t capacity = blockSize + 2 * kAlign;
    std::unique_ptr<std::uint8_t, FreeAligned> buffer(static_cast<std::uint8_t*>(std::aligned_alloc(kAlign, capacity)));
    if (!buffer) return StepResult::Fail(ssVerify, ENOMEM);

    std::uint64_t done = 0;
    for (std::size_t index = 0; done < range.length; ++index) {
        if (callbacks.BeforeBlock) callbacks.BeforeBlock(done);
        const std::size_t chunk = range.length - done < blockSize ? static_cast<std::size_t>(range.length - done)
                                                                   : blockSize;
        const std::uint64_t offset = range.start + done;
        const std::uint8_t* read = nullptr;
        std::size_t available = 0;
        if (const platform::Status status =
                ReadBlock(reader, result.direct, offset, chunk, buffer.get(), read, available);
            !status.ok())
            return StepResult::Fail(ssVerify, status.error);

        std::uint64_t bad = chunk - available;  // what the item no longer holds
        std::uint64_t firstBad = available;
        if (replay) {
            const std::uint8_t* expected = source.Next(chunk);
            if (expected == nullptr) return StepResult::Fail(ssVerify, 0, "the pass data could not be made again");
            if (std::memcmp(read, expected, available) != 0) {
                for (std::size_t i = 0; i < available; ++i) {
                    if (read[i] == expected[i]) continue;
                    firstBad = std::min<std::uint64_t>(firstBad, i);
                    ++bad;
                }
            }
        } else if (available < chunk || HashBlock(read, available) != source.BlockHash(index)) {
            bad = chunk;
            firstBad = 0;
        }
        if (bad > 0) {
            if (result.badBytes == 0) result.firstBad = offset + firstBad;
            result.badBytes += bad;
        }
        done += chunk;
        if (callbacks.Written) callbacks.Written(done);
    }
    return {};
}

}  // namespace vantor
