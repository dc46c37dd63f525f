// Fill rate of the shared pseudo-random generator, next to reading the kernel's /dev/urandom in
// the same run. Usage: vantor-bench-random [MiB per round, default 256]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/random.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr int kRounds = 3;

// Best MB/s (10^6 bytes per second) of kRounds rounds, each filling `mebibytes` blocks of 1 MiB.
// The checksum keeps the compiler from dropping the fills.
double BestRate(std::size_t mebibytes, const std::function<bool(std::uint8_t*)>& fillBlock, std::uint64_t& checksum) {
    // One buffer serves every round and block, so no allocation falls inside the timed loop.
    std::vector<std::uint8_t> block(kBlock);
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < mebibytes; ++i) {
            // A failed fill ends the measurement with -1, which main reports as unavailable; the
            // shared generator's fill never fails.
            if (!fillBlock(block.data())) return -1;
            // The index moves one byte per block, so each block contributes a different byte to
            // the checksum.
            checksum += block[i % kBlock] + block[kBlock - 1];
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        // The best round wins; for example, 256 blocks are 268,435,456 bytes, and in 0.5 s that
        // gives 536.9 MB/s.
        best = std::max(best, static_cast<double>(mebibytes * kBlock) / seconds.count() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // strtoull gives 0 for text that is not a number, so the check below rejects it along with an
    // explicit 0.
    const std::size_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    if (mebibytes == 0) {
        std::fprintf(stderr, "usage: %s [MiB per round, at least 1]\n", argv[0]);
        return 2;
    }
    std::uint64_t checksum = 0;

    vantor::SharedRandom& random = vantor::SharedRandom::Instance();
    const double shared = BestRate(mebibytes, [&](std::uint8_t* data) {
        random.Fill(data, kBlock);
        return true;
    }, checksum);

    const int urandom = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    const double kernel = urandom < 0 ? -1 : BestRate(mebibytes, [&](std::uint8_t* data) {
        // read may return less than asked, so the loop continues until the whole block is full; 0
        // or an error fails the fill.
        for (std::size_t done = 0; done < kBlock;) {
            const ssize_t got = read(urandom, data + done, kBlock - done);
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }, checksum);
    if (urandom >= 0) close(urandom);

    std::printf("random fill, %zu MiB in 1 MiB blocks, best of %d\n", mebibytes, kRounds);
    std::printf("  SharedRandom::Fill  %10.1f MB/s\n", shared);
    if (kernel < 0) std::printf("  /dev/urandom        unavailable\n");
    else std::printf("  /dev/urandom        %10.1f MB/s   (ratio %.1fx)\n", kernel, shared / kernel);
    std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(checksum));
    return 0;
}
