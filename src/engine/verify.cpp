// Reading a pass back: what the device holds after the sync, compared with the pass's data made
// again block by block, never kept whole in memory.

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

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

// The device is read in windows of whole blocks, one window ahead of the comparison: the read
// back then costs about what reading the range costs, and the making of the data again and the
// comparing happen while the device works.
constexpr std::uint64_t kWindow = 4 * 1024 * 1024;

// Reads windows on a thread of its own, one ahead of the caller, into two buffers in turn.
class ReadAhead {
public:
    // `windows`: how many there will be; with one, there is nothing to read ahead of and the
    // caller's thread reads it.
    ReadAhead(platform::File& reader, bool direct, std::size_t window, std::uint64_t windows)
        : reader_(reader), direct_(direct) {
        for (std::size_t i = 0; i < (windows > 1 ? 2 : 1); ++i) {
            // Room for the aligned reads around the window, in whole units of the alignment.
            const std::size_t capacity = (window + 3 * kAlign - 1) / kAlign * kAlign;
            slots_[i].buffer.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kAlign, capacity)));
            if (!slots_[i].buffer) return;
        }
        ok_ = true;
        if (windows > 1) thread_ = std::thread([this] { Run(); });
    }
    ~ReadAhead() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool ok() const { return ok_; }

    // Window `index` (taken in order, and only after window index - 2 was taken) is read next.
    void Request(std::size_t index, std::uint64_t offset, std::size_t length) {
        if (!thread_.joinable()) {
            Slot& slot = slots_[0];
            slot.status = ReadBlock(reader_, direct_, offset, length, slot.buffer.get(), slot.data, slot.available);
            slot.state = State::Done;
            return;
        }
        {
            std::lock_guard lock(mutex_);
            Slot& slot = slots_[index % 2];
            slot.offset = offset;
            slot.length = length;
            slot.state = State::Requested;
        }
        changed_.notify_all();
    }

    // Waits for window `index`; its bytes stay until window index + 2 is requested.
    platform::Status Take(std::size_t index, const std::uint8_t*& data, std::size_t& available) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[index % 2];
        changed_.wait(lock, [&] { return slot.state == State::Done; });
        slot.state = State::Empty;
        data = slot.data;
        available = slot.available;
        return slot.status;
    }

private:
    enum class State { Empty, Requested, Done };
    struct Slot {
        std::unique_ptr<std::uint8_t, FreeAligned> buffer;
        State state = State::Empty;
        std::uint64_t offset = 0;
        std::size_t length = 0;
        const std::uint8_t* data = nullptr;
        std::size_t available = 0;
        platform::Status status = platform::Status::Ok();
    };

    void Run() {
        for (std::size_t next = 0;; ++next) {
            Slot& slot = slots_[next % 2];
            std::uint64_t offset = 0;
            std::size_t length = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || slot.state == State::Requested; });
                if (stop_) return;
                offset = slot.offset;
                length = slot.length;
            }
            const std::uint8_t* data = nullptr;
            std::size_t available = 0;
            const platform::Status status = ReadBlock(reader_, direct_, offset, length, slot.buffer.get(), data, available);
            {
                std::lock_guard lock(mutex_);
                slot.data = data;
                slot.available = available;
                slot.status = status;
                slot.state = State::Done;
            }
            changed_.notify_all();
        }
    }

    platform::File& reader_;
    const bool direct_;
    std::array<Slot, 2> slots_;
    bool ok_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread thread_;
};

// One range of the pass read back and compared. `index` counts the source's blocks over the
// whole pass, for the hashes of data that cannot be made again.
StepResult VerifyRange(platform::File& reader, const PassRange& range, std::size_t blockSize, PassSource& source,
                       bool replay, const PassCallbacks& callbacks, VerifyResult& result, std::size_t& index) {
    // Whole blocks per window, so that the data is made again in the blocks it was written in.
    const std::uint64_t window = std::max<std::uint64_t>(1, kWindow / blockSize) * blockSize;
    const auto windowAt = [&](std::uint64_t done) { return std::min(window, range.length - done); };
    ReadAhead ahead(reader, result.direct, static_cast<std::size_t>(windowAt(0)), (range.length + window - 1) / window);
    if (!ahead.ok()) return StepResult::Fail(ssVerify, ENOMEM);
    if (range.length > 0) ahead.Request(0, range.start, static_cast<std::size_t>(windowAt(0)));

    std::uint64_t done = 0;
    for (std::size_t windowIndex = 0; done < range.length; ++windowIndex) {
        const std::uint64_t windowLength = windowAt(done);
        if (done + windowLength < range.length)
            ahead.Request(windowIndex + 1, range.start + done + windowLength,
                          static_cast<std::size_t>(windowAt(done + windowLength)));
        const std::uint8_t* read = nullptr;
        std::size_t available = 0;
        if (const platform::Status status = ahead.Take(windowIndex, read, available); !status.ok())
            return StepResult::Fail(ssVerify, status.error);

        for (std::uint64_t inWindow = 0; inWindow < windowLength; ++index) {
            if (callbacks.BeforeBlock) callbacks.BeforeBlock(done);
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, windowLength - inWindow));
            const std::uint8_t* block = read + inWindow;
            const std::size_t have = available > inWindow ? static_cast<std::size_t>(std::min<std::uint64_t>(chunk, available - inWindow)) : 0;
            std::uint64_t bad = chunk - have;  // what the item no longer holds
            std::uint64_t firstBad = have;
            if (replay) {
                const std::uint8_t* expected = source.Next(chunk);
                if (expected == nullptr) return StepResult::Fail(ssVerify, 0, "the pass data could not be made again");
                if (std::memcmp(block, expected, have) != 0) {
                    for (std::size_t i = 0; i < have; ++i) {
                        if (block[i] == expected[i]) continue;
                        firstBad = std::min<std::uint64_t>(firstBad, i);
                        ++bad;
                    }
                }
            } else if (have < chunk || HashBlock(block, have) != source.BlockHash(index)) {
                bad = chunk;
                firstBad = 0;
            }
            if (bad > 0) {
                if (result.badBytes == 0) result.firstBad = range.start + done + firstBad;
                result.badBytes += bad;
            }
            inWindow += chunk;
            done += chunk;
            if (callbacks.Written) callbacks.Written(done);
        }
    }
    return {};
}

}  // namespace

std::uint64_t HashBlock(const std::uint8_t* data, std::size_t length) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
    return hash;
}

StepResult VerifyPass(platform::File& file, std::span<const PassRange> ranges, std::size_t blockSize,
                      PassSource& source, const PassCallbacks& callbacks, VerifyResult& result) {
    result = VerifyResult{};
    platform::File reader;
    if (const platform::Status status = platform::OpenReadBack(file, reader, result.direct); !status.ok())
        return StepResult::Fail(ssVerify, status.error);
    const bool replay = source.Rewind();
    std::uint64_t before = 0;
    std::size_t index = 0;
    for (const PassRange& range : ranges) {
        const StepResult read =
            before == 0 ? VerifyRange(reader, range, blockSize, source, replay, callbacks, result, index)
                        : VerifyRange(reader, range, blockSize, source, replay, ShiftedCallbacks(callbacks, before),
                                      result, index);
        if (!read.ok()) return read;
        before += range.length;
    }
    return {};
}

}  // namespace vantor
