#include "engine/random.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>

// xoshiro256** (Blackman and Vigna): fast, small, and statistically sound for overwrite data and
// scrub names. It is not a cryptographic generator and is not meant to be one.

namespace vantor {

namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Bytes are handed out low byte first; on a big-endian machine the word is turned round so that
// Fill's memcpy keeps that order.
std::uint64_t LowByteFirst(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
    return word;
}

std::uint64_t Step(std::uint64_t (&state)[4]) {
    const std::uint64_t result = std::rotl(state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = std::rotl(state[3], 45);
    return result;
}

}  // namespace

SharedRandom& SharedRandom::Instance() {
    static SharedRandom instance;
    return instance;
}

std::unique_lock<std::mutex> SharedRandom::Lock() {
    static std::mutex guard;
    return std::unique_lock<std::mutex>(guard);
}

std::uint64_t SharedRandom::DrawSeed() {
    const auto lock = Lock();
    return Instance().NextWord();
}

SharedRandom SharedRandom::NewStream() {
    SharedRandom stream;
    stream.Seed(DrawSeed());
    return stream;
}

// Seeded from the clock, so that two runs of the program do not write the same "random" data;
// the count of instances keeps two made within one clock tick apart.
SharedRandom::SharedRandom() {
    static std::atomic<std::uint64_t> instances{0};
    const auto wallClock = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto steadyClock = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Seed(wallClock ^ std::rotl(steadyClock, 32) ^ (instances.fetch_add(1) * 0xD1B54A32D192ED03ULL));
}

void SharedRandom::Seed(std::uint64_t seed) {
    for (std::uint64_t& word : state_) word = SplitMix64(seed);
    pending_ = 0;
    pendingCount_ = 0;
}

std::uint64_t SharedRandom::NextWord() { return Step(state_); }

std::uint8_t SharedRandom::NextByte() {
    if (pendingCount_ == 0) {
        pending_ = NextWord();
        pendingCount_ = 8;
    }
    const auto byte = static_cast<std::uint8_t>(pending_);
    pending_ >>= 8;
    --pendingCount_;
    return byte;
}

namespace {

// Lemire's multiply-and-reject: the product's high half is the result, and the rare low halves
// that would favour some results are drawn again.
std::uint32_t BelowFrom(std::uint64_t (&state)[4], std::uint32_t n) {
    std::uint64_t product = (Step(state) >> 32) * n;
    auto low = static_cast<std::uint32_t>(product);
    if (low < n) {
        const std::uint32_t threshold = (0U - n) % n;
        while (low < threshold) {
            product = (Step(state) >> 32) * n;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

}  // namespace

std::uint32_t SharedRandom::Below(std::uint32_t n) {
    if (n == 0) return 0;
    return BelowFrom(state_, n);
}

void SharedRandom::FillBelow(std::uint8_t* data, std::size_t length, std::uint8_t n, std::uint8_t base) {
    // Same draws as Below, on a local copy of the state that stays in registers.
    std::uint64_t state[4] = {state_[0], state_[1], state_[2], state_[3]};
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<std::uint8_t>(base + (n == 0 ? 0 : BelowFrom(state, n)));
    std::memcpy(state_, state, sizeof state);
}

void SharedRandom::Fill(std::uint8_t* data, std::size_t length) {
    // Finish the word NextByte had started, then whole words, then start a new one for the tail.
    while (length > 0 && pendingCount_ > 0) {
        *data++ = NextByte();
        --length;
    }
    // A local copy of the state stays in registers; stores through `data` could alias the member.
    std::uint64_t state[4] = {state_[0], state_[1], state_[2], state_[3]};
    for (; length >= sizeof(std::uint64_t); length -= sizeof(std::uint64_t)) {
        const std::uint64_t word = LowByteFirst(Step(state));
        std::memcpy(data, &word, sizeof word);
        data += sizeof word;
    }
    std::memcpy(state_, state, sizeof state);
    while (length > 0) {
        *data++ = NextByte();
        --length;
    }
}

}  // namespace vantor
