#pragma once
// The one pseudo-random generator of the whole process, and independent streams of the same kind.
// The engine may run off the GUI thread and with several files in flight: whoever draws from the
// shared instance holds its lock (SharedRandom::Lock) for the draw. A pass that needs much data
// takes a stream of its own, seeded by one locked draw (SharedRandom::NewStream).

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vantor {

class SharedRandom {
public:
    // The process-wide instance.
    static SharedRandom& Instance();
    // The lock that guards Instance().
    static std::unique_lock<std::mutex> Lock();
    // A stream of its own, seeded from the shared instance.
    static SharedRandom NewStream();
    // One 64-bit seed drawn from the shared instance under its lock.
    static std::uint64_t DrawSeed();

    // Restarts the sequence from `seed`; the same seed gives the same sequence.
    void Seed(std::uint64_t seed);
    // One byte, uniform in 0..255.
    std::uint8_t NextByte();
    // A whole number uniform in 0..n-1, without modulo bias; 0 when n is 0.
    std::uint32_t Below(std::uint32_t n);
    // Fills `length` bytes; the result equals `length` successive NextByte() calls.
    void Fill(std::uint8_t* data, std::size_t length);
    // Fills `length` bytes with base + Below(n); the result equals `length` successive draws of
    // that expression. base + n - 1 must fit in a byte.
    void FillBelow(std::uint8_t* data, std::size_t length, std::uint8_t n, std::uint8_t base);

    SharedRandom();

private:
    std::uint64_t NextWord();

    std::uint64_t state_[4];
    std::uint64_t pending_ = 0;       // bytes of a drawn word not handed out yet, low byte first
    unsigned pendingCount_ = 0;
};

}  // namespace vantor
