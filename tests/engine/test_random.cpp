#include "engine/random.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace vantor {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ByteByByte(SharedRandom& random, std::size_t length) {
    Bytes bytes(length);
    for (std::uint8_t& byte : bytes) byte = random.NextByte();
    return bytes;
}

TEST(SharedRandom, InstanceIsOneObject) { EXPECT_EQ(&SharedRandom::Instance(), &SharedRandom::Instance()); }

// Fill must hand out exactly the bytes NextByte would, also when NextByte has already taken part
// of a word, and leave the generator where NextByte would have left it.
TEST(SharedRandom, FillEqualsSuccessiveNextByteCalls) {
    for (std::size_t consumed = 0; consumed <= 9; ++consumed) {
        for (std::size_t length : {0, 1, 3, 7, 8, 9, 15, 16, 17, 64, 1000, 4099}) {
            SharedRandom filled;
            SharedRandom stepped;
            filled.Seed(42);
            stepped.Seed(42);
            ByteByByte(filled, consumed);
            ByteByByte(stepped, consumed);

            Bytes viaFill(length);
            filled.Fill(viaFill.data(), viaFill.size());
            EXPECT_EQ(viaFill, ByteByByte(stepped, length)) << consumed << " consumed, length " << length;
            EXPECT_EQ(ByteByByte(filled, 11), ByteByByte(stepped, 11)) << consumed << " consumed, length " << length;
        }
    }
}

TEST(SharedRandom, SeedRestartsTheSequence) {
    SharedRandom random;
    random.Seed(7);
    const Bytes first = ByteByByte(random, 32);
    random.Seed(7);
    random.NextByte();  // a partly used word must not survive the next Seed
    random.Seed(7);
    EXPECT_EQ(ByteByByte(random, 32), first);

    random.Seed(8);
    EXPECT_NE(ByteByByte(random, 32), first);
    random.Seed(0);
    EXPECT_NE(ByteByByte(random, 32), Bytes(32, 0));
}

TEST(SharedRandom, InstancesStartFromDifferentStates) {
    SharedRandom a;
    SharedRandom b;
    EXPECT_NE(ByteByByte(a, 32), ByteByByte(b, 32));
}

TEST(SharedRandom, FillDrawsEveryByteValueEvenly) {
    SharedRandom random;
    random.Seed(1234);
    Bytes data(1 << 20);
    random.Fill(data.data(), data.size());
    std::array<int, 256> counts{};
    for (std::uint8_t byte : data) ++counts[byte];
    // 4096 expected per value, standard deviation about 64.
    for (int value = 0; value < 256; ++value) {
        EXPECT_GT(counts[value], 3700) << value;
        EXPECT_LT(counts[value], 4500) << value;
    }
}

TEST(SharedRandom, FillBelowEqualsSuccessiveBelowDraws) {
    struct Case { std::uint8_t n, base; };
    for (const Case c : {Case{1, 10}, Case{3, 10}, Case{120, 10}, Case{255, 0}}) {
        const std::uint8_t n = c.n;
        SharedRandom bulk;
        SharedRandom single;
        bulk.Seed(99);
        single.Seed(99);
        // A half-used byte word must not change what the whole-number draws give.
        (void)bulk.NextByte();
        (void)single.NextByte();
        Bytes filled(1001);
        bulk.FillBelow(filled.data(), filled.size(), n, c.base);
        for (std::size_t i = 0; i < filled.size(); ++i)
            ASSERT_EQ(filled[i], c.base + single.Below(n)) << "n " << int(n) << " at " << i;
        EXPECT_EQ(bulk.Below(1000), single.Below(1000)) << "the sequences must go on together";
    }
}

TEST(SharedRandom, BelowStaysInRange) {
    SharedRandom random;
    random.Seed(99);
    EXPECT_EQ(random.Below(0), 0U);
    for (std::uint32_t n : {1U, 2U, 3U, 26U, 1000U, 0x80000001U, 0xFFFFFFFFU}) {
        for (int i = 0; i < 2000; ++i) ASSERT_LT(random.Below(n), n) << n;
    }
}

// With n = 3 * 2^30, a plain "x mod n" over 32-bit x gives the values below 2^30 twice the
// chance of the others: half the draws instead of a third.
TEST(SharedRandom, BelowHasNoModuloBias) {
    SharedRandom random;
    random.Seed(5);
    const std::uint32_t n = 3U << 30;
    const int draws = 60000;
    int low = 0;
    for (int i = 0; i < draws; ++i) low += random.Below(n) < (1U << 30) ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0, 0.01);

    std::array<int, 6> faces{};
    for (int i = 0; i < draws; ++i) ++faces[random.Below(6)];
    for (int count : faces) EXPECT_NEAR(count, draws / 6, 400);
}

}  // namespace
}  // namespace vantor
