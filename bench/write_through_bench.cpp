// vantor-bench-write-through FILE [PASSES] [ROUNDS]: how fast each way of getting a pass onto the
// device rewrites FILE in place, through the platform layer, 1 MiB blocks as the overwrite writes
// them. Every way ends each pass on the device: O_DSYNC by itself, O_DIRECT and plain writes with
// one data sync per pass (which O_DIRECT also needs for the size and the device's write cache).
// The ways take turns within a round; the best round of each is printed, in MB/s per pass.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/random.h"
#include "platform/platform.h"

namespace {

using vantor::platform::WriteThrough;

constexpr std::size_t kBlock = 1048576;

struct Way {
    const char* name;
    WriteThrough mode;
    bool syncPerPass;
    double bestSeconds = 0;
};

// Seconds for `passes` passes over the file, or a negative number when a step failed.
double TimePasses(const std::string& path, const Way& way, int passes, const std::uint8_t* block) {
    const auto start = std::chrono::steady_clock::now();
    vantor::platform::File file;
    std::uint64_t size = 0;
    if (!vantor::platform::OpenExclusive(path, file, way.mode).ok() || !file.Size(size).ok()) return -1;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint64_t offset = 0; offset < size;) {
            const std::size_t chunk = size - offset < kBlock ? static_cast<std::size_t>(size - offset) : kBlock;
            std::size_t written = 0;
            if (!file.WriteAt(offset, block, chunk, written).ok() || written == 0) return -1;
            offset += written;
        }
        if (way.syncPerPass && !file.SyncData().ok()) return -1;
    }
    if (!file.Close().ok()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: vantor-bench-write-through FILE [PASSES] [ROUNDS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int passes = argc > 2 ? std::atoi(argv[2]) : 1;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (passes < 1 || rounds < 1) return 2;

    // O_DIRECT wants the block's memory aligned; 4096 suits every sector size in use.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> block(
        static_cast<std::uint8_t*>(std::aligned_alloc(4096, kBlock)), &std::free);
    if (!block) return 1;
    vantor::SharedRandom::Instance().Fill(block.get(), kBlock);

    // O_DIRECT alone is timed for comparison only: its writes may still sit in the device's
    // volatile cache, where the next pass can replace them before they reach the medium.
    Way ways[] = {{"O_DSYNC", WriteThrough::DataSync, false},
                  {"O_DIRECT + fdatasync per pass", WriteThrough::Direct, true},
                  {"fdatasync per pass", WriteThrough::None, true},
                  {"O_DIRECT alone (no cache flush)", WriteThrough::Direct, false}};
    std::uint64_t size = 0;
    {
        vantor::platform::File file;
        if (!vantor::platform::OpenExclusive(path, file).ok() || !file.Size(size).ok()) {
            std::fprintf(stderr, "vantor-bench-write-through: cannot open %s\n", path.c_str());
            return 1;
        }
    }
    if (size == 0 || size % 4096 != 0) {
        std::fprintf(stderr, "vantor-bench-write-through: %s must be a non-empty multiple of 4096 bytes\n",
                     path.c_str());
        return 2;
    }
    for (int round = 0; round < rounds; ++round) {
        for (Way& way : ways) {
            const double seconds = TimePasses(path, way, passes, block.get());
            if (seconds < 0) {
                std::fprintf(stderr, "vantor-bench-write-through: %s failed on %s\n", way.name, path.c_str());
                return 1;
            }
            if (way.bestSeconds == 0 || seconds < way.bestSeconds) way.bestSeconds = seconds;
        }
    }
    for (const Way& way : ways) {
        std::printf("%-32s %8.1f MB/s per pass\n", way.name,
                    static_cast<double>(size) * passes / 1e6 / way.bestSeconds);
    }
    return 0;
}
