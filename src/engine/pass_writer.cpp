#include <cerrno>

#include "engine/pass_data.h"

namespace vantor {

namespace {

// Bounds the wait of the final sync of a pass and keeps the page cache from filling with a whole
// pass of dirty data.
constexpr std::uint64_t kSyncEvery = 64ull << 20;

}  // namespace

StepResult WritePass(platform::File& file, const PassRange& range, std::size_t blockSize, PassSource& source,
                     const PassCallbacks& callbacks) {
    if (blockSize == 0) return StepResult::Fail(ssBadInput, EINVAL, "no block to write from");
    std::uint64_t done = 0;
    std::uint64_t sinceSync = 0;
    while (done < range.length) {
        if (callbacks.BeforeBlock) callbacks.BeforeBlock(done);
        const std::size_t chunk = range.length - done < blockSize ? static_cast<std::size_t>(range.length - done)
                                                                   : blockSize;
        const std::uint8_t* data = source.Next(chunk);
        if (data == nullptr) return StepResult::Fail(ssOther, 0, "the pass data could not be produced");
        for (std::size_t sent = 0; sent < chunk;) {
            std::size_t written = 0;
            const platform::Status status = file.WriteAt(range.start + done, data + sent, chunk - sent, written);
            if (!status.ok()) return StepResult::Fail(ssWrite, status.error);
            // A write that reports success without progress would never end the pass.
            if (written == 0) return StepResult::Fail(ssWrite, 0, "the device took no more bytes");
            sent += written;
            done += written;
            sinceSync += written;
            if (callbacks.Written) callbacks.Written(done);
        }
        if (sinceSync >= kSyncEvery && done < range.length) {
            if (const platform::Status status = file.SyncData(); !status.ok())
                return StepResult::Fail(ssSync, status.error);
            sinceSync = 0;
        }
    }
    // Without this the new bytes could still sit in the page cache when the item is renamed or
    // deleted, and the kernel drops a deleted file's dirty pages unwritten: the old data would stay.
    if (const platform::Status status = file.SyncData(); !status.ok()) return StepResult::Fail(ssSync, status.error);
    return {};
}

}  // namespace vantor
