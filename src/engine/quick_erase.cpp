// The single-file erase. The bytes and the progress positions are those of a writer that draws
// and writes one byte at a time; the bytes go out in large blocks instead, since one system call
// per byte made a 100 MiB file take minutes.

#include "engine/quick_erase.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <vector>

#include "engine/random.h"
#include "platform/platform.h"

namespace vantor {

namespace {

constexpr std::size_t kBlockSize = 1048576;
// Buffered writes with a data sync measured fastest here (O_DSYNC and O_DIRECT took 3 to 5 times as
// long on ext4). A sync that must flush a whole large pass at once would freeze the window for as
// long as the disk needs; syncing every so often bounds that wait.
constexpr std::uint64_t kSyncEvery = 64 * kBlockSize;
constexpr std::uint64_t kProgressStep = 500;
constexpr std::uint8_t kLowestByte = 10;
constexpr std::uint8_t kByteValues = 120;  // 10 .. 129

std::uint32_t ClockSeed() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nanoseconds =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    return static_cast<std::uint32_t>(nanoseconds);
}

// One run of the erase over an open file.
class PassWriter {
public:
    PassWriter(platform::File& file, std::uint64_t size, std::vector<std::uint8_t>& block,
               const QuickEraseProgress& progress)
        : file_(file), size_(size), block_(block), progress_(progress) {}

    // 0 or the code of the failure. The pass is on the device when this returns 0.
    int Write(std::int32_t pass) {
        SharedRandom& random = SharedRandom::Instance();
        for (std::uint64_t done = 0; done < size_;) {
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), size_ - done));
            random.FillBelow(block_.data(), chunk, kByteValues, kLowestByte);
            if (const int error = WriteChunk(pass, done, chunk)) return error;
            done += chunk;
            if (done % kSyncEvery == 0 && done < size_)
                if (const int error = file_.SyncData().error) return error;
        }
        // Without this the new bytes could still sit in the page cache when the file is deleted,
        // and the kernel drops a deleted file's dirty pages unwritten: the old data would stay.
        return file_.SyncData().error;
    }

private:
    int WriteChunk(std::int32_t pass, std::uint64_t offset, std::size_t chunk) {
        for (std::size_t sent = 0; sent < chunk;) {
            std::size_t written = 0;
            const platform::Status status = file_.WriteAt(offset + sent, block_.data() + sent, chunk - sent, written);
            if (!status.ok()) return status.error;
            if (written == 0) return kQuickEraseShortWrite;
            Report(pass, offset + sent, offset + sent + written);
            sent += written;
        }
        return 0;
    }

    // The steps whose byte lies in (from, to]: the bar only ever shows bytes that were written.
    void Report(std::int32_t pass, std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t i = (from / kProgressStep + 1) * kProgressStep; i <= to; i += kProgressStep) {
            if (progress_.SetPosition) progress_.SetPosition(pass * static_cast<std::int64_t>(i));
            if (progress_.ProcessMessages) progress_.ProcessMessages();
        }
    }

    platform::File& file_;
    const std::uint64_t size_;
    std::vector<std::uint8_t>& block_;
    const QuickEraseProgress& progress_;
};

// The bar's maximum, passes x size; false when that does not fit a signed 64-bit count.
bool RangeHigh(std::int32_t passes, std::uint64_t size, std::int64_t& high) {
    high = 0;
    if (passes <= 0 || size == 0) return true;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (size > kMax / static_cast<std::uint64_t>(passes)) return false;
    high = static_cast<std::int64_t>(size * static_cast<std::uint64_t>(passes));
    return true;
}

int Overwrite(platform::File& file, std::int32_t passes, const QuickEraseProgress& progress) {
    std::uint64_t size = 0;
    if (const platform::Status status = file.Size(size); !status.ok()) return status.error;
    std::int64_t high = 0;
    if (!RangeHigh(passes, size, high)) return EOVERFLOW;
    if (progress.SetRange) progress.SetRange(0, high);
    if (size == 0 || passes <= 0) return 0;

    std::vector<std::uint8_t> block;
    try {
        block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockSize)));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    PassWriter writer(file, size, block, progress);
    for (std::int32_t pass = 1; pass <= passes; ++pass)
        if (const int error = writer.Write(pass)) return error;
    return 0;
}

}  // namespace

int QuickEraseFileData(const std::string& path, std::int32_t passes, const QuickEraseProgress& progress,
                       const QuickEraseHooks& hooks) {
    SharedRandom::Instance().Seed(hooks.Seed ? hooks.Seed() : ClockSeed());
    if (path.empty()) return kQuickEraseEmptyPath;

    platform::File file;
    if (const platform::Status status = platform::OpenExclusive(path, file); !status.ok()) return status.error;
    // A device node is not a file: writing it would destroy a whole disk, deleting it harm the system.
    if (file.IsBlockDevice()) return EINVAL;
    if (const int error = Overwrite(file, passes, progress)) return error;
    if (const platform::Status status = file.Close(); !status.ok()) return status.error;

    if (hooks.BeforeDelete) hooks.BeforeDelete(path);
    return platform::DeleteFile(path).error;
}

std::string QuickEraseErrorText(int code) {
    switch (code) {
        case 0: return "";
        case ENOENT: return "File not found";
        case kQuickEraseEmptyPath:
        case ENOTDIR:
        case ENAMETOOLONG: return "Invalid filename";
        case EMFILE:
        case ENFILE: return "Too many open files";
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return "File access denied";
        case kQuickEraseShortWrite:
        case ENOSPC:
        case EDQUOT: return "Disk full";
        default: return "I/O error " + std::to_string(code);
    }
}

}  // namespace vantor
