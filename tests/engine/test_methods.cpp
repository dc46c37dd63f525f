// The pass data of the overwrite methods, the component's defaults and the method tables.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/random.h"
#include "engine/shredder.h"

namespace vantor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- the component and its tables -------------------------------------------------------------

TEST(TShredder, FreshComponentHasTheDefaults) {
    // The component is const and freshly built, so every value read here is a constructor default.
    const TShredder shredder;
    EXPECT_TRUE(shredder.FileDirUseInt);
    EXPECT_TRUE(shredder.FreeUseInt);
    EXPECT_EQ(shredder.ExtFileExe, "");
    EXPECT_EQ(shredder.ExtDirExe, "");
    EXPECT_EQ(shredder.ExtFreeSpaceExe, "");
    EXPECT_FALSE(shredder.ExtShredFilesThenDir);
    EXPECT_EQ(shredder.IntSegmentOffset, 0U);
    // 1048576 is 1 << 20, one MiB.
    EXPECT_EQ(shredder.IntSegmentLength, 1048576U);
    EXPECT_EQ(shredder.IntMethod, smPseudorandom);
    EXPECT_EQ(shredder.IntPasses, 1);
    EXPECT_FALSE(shredder.OnOverwriteDataReq);
    EXPECT_FALSE(shredder.OnStartingFileOverwritePass);
    EXPECT_FALSE(shredder.OnCheckForUserCancel);
    // 52428800 is 50 << 20, 50 MiB per fill file unless the smart size applies.
    EXPECT_EQ(shredder.IntFreeSpcFileSize, 52428800);
    EXPECT_TRUE(shredder.IntFreeSpcSmartFileSize);
    EXPECT_EQ(shredder.IntFreeSpcFileCreationBlkSize, 1048576);
    EXPECT_EQ(shredder.IntFileBufferSize, 1048576);
    EXPECT_FALSE(shredder.ProgressFactory);
    EXPECT_FALSE(shredder.ProcessMessages);
    EXPECT_FALSE(shredder.LocalNow);
    EXPECT_FALSE(shredder.DecimalSeparator);
}

struct MethodRow {
    TShredMethod method;
    const char* title;
    // The PassTotal expected once IntPasses is set to 5: the three single-value methods take that
    // 5, and the others keep their own fixed count.
    std::int32_t passesWithIntPasses5;
};

constexpr MethodRow kMethodRows[] = {
    {smZeros, "Zeros", 5},
    {smOnes, "Ones", 5},
    {smPseudorandom, "Pseudorandom data", 5},
    {smRCMP, "RCMP (DSX)", 3},
    {smUSDOD_E, "US DoD 5220.22-M (E)", 3},
    {smUSDOD_ECE, "US DoD 5220.22-M (ECE)", 7},
    {smGutmann, "Gutmann (35 pass)", 35},
};

TEST(ShredMethods, TitlesAndPassCounts) {
    EXPECT_EQ(kShredMethodTitleFirstId, 65264);
    // A -1 entry matches a method that the loop below expects to follow IntPasses; the other
    // entries are the fixed counts that PassTotal must return.
    EXPECT_EQ(ShredMethodPasses, (std::array<std::int32_t, 7>{-1, -1, -1, 3, 3, 7, 35}));
    TShredder shredder;
    shredder.IntPasses = 5;
    for (const MethodRow& row : kMethodRows) {
        EXPECT_EQ(ShredMethodTitle(row.method), row.title);
        shredder.IntMethod = row.method;
        EXPECT_EQ(shredder.PassTotal(), row.passesWithIntPasses5) << row.title;
    }
    // A method value outside the seven listed has no title and gives an empty string.
    EXPECT_EQ(ShredMethodTitle(static_cast<TShredMethod>(7)), "");
}

// ---- pass data --------------------------------------------------------------------------------

enum class Fill { kUnchanged, kRandom, kPattern };

struct PassCase {
    TShredMethod method;
    std::int32_t pass;
    Fill fill;
    // Example: with a three-byte pattern, byte 7 must equal pattern[1].
    Bytes pattern;  // for kPattern: byte i of a block is pattern[i % size]
};

const Bytes kStamp2025 = [] {
    // The RCMP stamp under the fixture's clock and separator: the separator, then "40", then
    // 20250101000000. That makes 18 bytes.
    const std::string text = "1.4020250101000000";
    return Bytes(text.begin(), text.end());
}();

// Builds the expected fill for each method and pass. Zeros, Ones and Pseudorandom ignore the pass
// number, down to INT_MIN and up to INT_MAX. RCMP changes the block only for passes 1 to 3. Both
// DoD methods share one seven-pass table. Every Gutmann pass number that is not in the pattern
// tables below is expected to be random, out-of-range numbers included.
std::vector<PassCase> PassCases() {
    const Bytes zero{0x00}, ones{0xFF}, x7f{0x7F};
    std::vector<PassCase> cases;
    for (TShredMethod method : {smZeros, smOnes, smPseudorandom}) {
        for (std::int32_t pass : {INT_MIN, -1, 0, 1, 2, 3, 4, 36, INT_MAX}) {
            if (method == smPseudorandom) cases.push_back({method, pass, Fill::kRandom, {}});
            else cases.push_back({method, pass, Fill::kPattern, method == smZeros ? zero : ones});
        }
    }
    cases.push_back({smRCMP, 1, Fill::kPattern, zero});
    cases.push_back({smRCMP, 2, Fill::kPattern, ones});
    cases.push_back({smRCMP, 3, Fill::kPattern, kStamp2025});
    // These RCMP pass numbers lie outside 1 to 3, so the block must come back exactly as it was
    // prefilled.
    for (std::int32_t pass : {INT_MIN, -3, 0, 4, 5, 35, INT_MAX}) cases.push_back({smRCMP, pass, Fill::kUnchanged, {}});

    for (TShredMethod method : {smUSDOD_E, smUSDOD_ECE}) {
        cases.push_back({method, 1, Fill::kPattern, zero});
        cases.push_back({method, 2, Fill::kPattern, ones});
        cases.push_back({method, 3, Fill::kRandom, {}});
        cases.push_back({method, 4, Fill::kPattern, x7f});
        cases.push_back({method, 5, Fill::kPattern, zero});
        cases.push_back({method, 6, Fill::kPattern, ones});
        cases.push_back({method, 7, Fill::kRandom, {}});
        // Pass numbers outside 1 to 7 must leave the block alone for both DoD methods.
        for (std::int32_t pass : {INT_MIN, -1, 0, 8, 35, INT_MAX}) cases.push_back({method, pass, Fill::kUnchanged, {}});
    }

    for (std::int32_t pass : {INT_MIN, -5, 0, 1, 2, 3, 4, 32, 33, 34, 35, 36, INT_MAX}) {
        cases.push_back({smGutmann, pass, Fill::kRandom, {}});
    }
    const std::vector<std::pair<std::int32_t, Bytes>> gutmann = {
        {5, {0x55, 0x55, 0x55}}, {6, {0xAA, 0xAA, 0xAA}}, {7, {0x92, 0x49, 0x24}},
        {8, {0x49, 0x24, 0x92}}, {9, {0x24, 0x92, 0x49}}, {26, {0x92, 0x49, 0x24}},
        {27, {0x49, 0x24, 0x92}}, {28, {0x24, 0x92, 0x49}}, {29, {0x6D, 0xB6, 0xDB}},
        {30, {0xB6, 0xDB, 0x6D}}, {31, {0xDB, 0x6D, 0xB6}},
    };
    for (const auto& [pass, pattern] : gutmann) cases.push_back({smGutmann, pass, Fill::kPattern, pattern});
    for (std::int32_t pass = 10; pass <= 25; ++pass) {
        // A single byte repeated: (pass - 10) * 0x11 runs 0x00, 0x11, ..., 0xFF; pass 13, for
        // example, gives 0x33.
        const auto value = static_cast<std::uint8_t>((pass - 10) * 0x11);
        cases.push_back({smGutmann, pass, Fill::kPattern, {value, value, value}});
    }
    return cases;
}

std::string Describe(const PassCase& c, std::size_t length) {
    return ShredMethodTitle(c.method) + ", pass " + std::to_string(c.pass) + ", length " + std::to_string(length);
}

// Not constant and not periodic with 3 or 18, so a pass that leaves the block alone is seen.
Bytes Prefilled(std::size_t length) {
    Bytes block(length);
    // Example values: byte 0 is 7, byte 1 is 20, and byte 251 is (3263 + 1 + 7) mod 256 = 199.
    for (std::size_t i = 0; i < length; ++i) block[i] = static_cast<std::uint8_t>(i * 13 + i / 251 + 7);
    return block;
}

class PassData : public ::testing::Test {
protected:
    PassData() {
        // A fixed clock and '.' make RCMP pass 3 produce exactly kStamp2025.
        shredder.LocalNow = [] { return TLocalDateTime{2025, 1, 1, 0, 0, 0}; };
        shredder.DecimalSeparator = [] { return '.'; };
    }

    // Generates into a prefilled block and checks it is the same array, still `length` long.
    Bytes Generate(std::int32_t pass, std::size_t length) {
        Bytes block = Prefilled(length);
        const std::uint8_t* const data = block.data();
        const std::size_t capacity = block.capacity();
        EXPECT_TRUE(shredder.GeneratePassBlock(pass, block));
        EXPECT_EQ(block.size(), length);
        // The same data pointer and capacity show that the block was filled in place, not
        // reallocated.
        EXPECT_EQ(block.data(), data);
        EXPECT_EQ(block.capacity(), capacity);
        return block;
    }

    TShredder shredder;
};

// Random passes must be the shared generator's next bytes, one per byte in index order, and a
// new call must draw new ones.
TEST_F(PassData, EveryMethodAndPassFillsTheWholeBlockByItsRule) {
    for (const PassCase& c : PassCases()) {
        shredder.IntMethod = c.method;
        for (std::size_t length : {0, 1, 2, 19, 1000}) {
            SCOPED_TRACE(Describe(c, length));
            // The shared generator and a private reference get the same seed, so the reference
            // predicts the exact bytes a random pass must draw.
            SharedRandom::Instance().Seed(77);
            SharedRandom reference;
            reference.Seed(77);
            const Bytes block = Generate(c.pass, length);
            switch (c.fill) {
                case Fill::kUnchanged: EXPECT_EQ(block, Prefilled(length)); break;
                case Fill::kPattern:
                    for (std::size_t i = 0; i < length; ++i) {
                        ASSERT_EQ(block[i], c.pattern[i % c.pattern.size()]) << "byte " << i;
                    }
                    break;
                case Fill::kRandom: {
                    Bytes expected(length);
                    reference.Fill(expected.data(), expected.size());
                    EXPECT_EQ(block, expected);
                    // Drawing again moves the reference on to what the next call should produce,
                    // which checks that calls do not repeat the same bytes.
                    reference.Fill(expected.data(), expected.size());
                    const Bytes next = Generate(c.pass, length);
                    EXPECT_EQ(next, expected);
                    // Short blocks are skipped, since an empty block always equals itself and a
                    // few random bytes may match by chance.
                    if (length >= 8) {
                        EXPECT_NE(next, block);
                    }
                    break;
                }
            }
        }
    }
}

// 1048576 is a multiple of neither 3 nor 18: the pattern restarts with every block, so the item
// sees a shift at the block boundary.
TEST_F(PassData, PatternsRestartAtEveryBlock) {
    // 1048576 mod 3 is 1 and mod 18 is 4, so a pattern that carried on across blocks would start
    // the second block shifted.
    const std::size_t length = 1048576;
    const struct {
        TShredMethod method;
        std::int32_t pass;
        Bytes pattern;
    } cases[] = {{smGutmann, 7, {0x92, 0x49, 0x24}}, {smGutmann, 31, {0xDB, 0x6D, 0xB6}}, {smRCMP, 3, kStamp2025}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe({c.method, c.pass, Fill::kPattern, c.pattern}, length));
        shredder.IntMethod = c.method;
        // Both generated blocks must start again at pattern[0].
        for (int block = 0; block < 2; ++block) {
            const Bytes data = Generate(c.pass, length);
            const std::size_t k = c.pattern.size();
            for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(data[i], c.pattern[i % k]) << "byte " << i;
        }
    }
}

struct StampCase {
    TLocalDateTime at;
    char separator;
    const char* expected;
};

TEST_F(PassData, RcmpStampIsTakenWhenThePassIsGenerated) {
    const StampCase cases[] = {
        {{2025, 1, 1, 0, 0, 0}, '.', "1.4020250101000000"},
        {{2025, 1, 1, 0, 0, 0}, ',', "1,4020250101000000"},
        {{2024, 3, 15, 9, 30, 5}, '.', "1.4020240315093005"},
        {{2024, 3, 15, 9, 30, 5}, ',', "1,4020240315093005"},
        {{999, 12, 31, 23, 59, 59}, '.', "1.4009991231235959"},
    };
    shredder.IntMethod = smRCMP;
    for (const StampCase& c : cases) {
        int clockReads = 0;
        shredder.LocalNow = [&] {
            ++clockReads;
            return c.at;
        };
        shredder.DecimalSeparator = [&] { return c.separator; };
        // A 40-byte block holds the 18-byte stamp twice (36 bytes) and then its first 4 bytes;
        // year 999 must come out zero-padded as 0999.
        const Bytes block = Generate(3, 40);
        EXPECT_EQ(std::string(block.begin(), block.begin() + 18), c.expected);
        EXPECT_EQ(std::string(block.begin() + 18, block.begin() + 36), c.expected);
        EXPECT_EQ(std::string(block.begin() + 36, block.end()), std::string(c.expected, 4));
        // The clock is read once for each pass-3 block, not once for each copy of the stamp in it.
        EXPECT_EQ(clockReads, 1);
        Generate(1, 40);
        Generate(2, 40);
        EXPECT_EQ(clockReads, 1) << "only pass 3 reads the clock";
    }
}

std::string StampOf(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char text[80];
    // Rebuilds the stamp with the same layout from the system clock in local time, with '.' as the
    // separator.
    std::snprintf(text, sizeof text, "1.40%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Without seams the stamp is the system clock in local time (a zone half an hour off UTC shows a
// mistaken use of UTC) and the C library's decimal point.
TEST(RcmpStamp, DefaultsToLocalTimeAndTheLocaleSeparator) {
    const char* const savedZone = std::getenv("TZ");
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = savedZone ? savedZone : "";
    setenv("TZ", "VNT-5:30", 1);
    tzset();

    TShredder shredder;
    shredder.IntMethod = smRCMP;
    Bytes block(18);
    const std::time_t before = std::time(nullptr);
    EXPECT_TRUE(shredder.GeneratePassBlock(3, block));
    const std::time_t after = std::time(nullptr);
    const std::string stamp(block.begin(), block.end());
    // Either reading is accepted because the second may change during the call.
    EXPECT_TRUE(stamp == StampOf(before) || stamp == StampOf(after)) << stamp;

    if (savedZone) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// ---- host-supplied data -----------------------------------------------------------------------

TEST(CustomPassData, HandlerReplacesTheBuiltInRule) {
    for (TShredMethod method : {smZeros, smRCMP, smGutmann}) {
        for (bool handlerSucceeds : {true, false}) {
            TShredder shredder;
            shredder.IntMethod = method;
            Bytes block = Prefilled(1001);
            int calls = 0;
            shredder.OnOverwriteDataReq = [&](TShredder& sender, std::int32_t passNumber, std::uint32_t bytesRequired,
                                              bool& generatedOK, TShredBlock& outputBlock) {
                ++calls;
                EXPECT_EQ(&sender, &shredder);
                EXPECT_EQ(passNumber, 3);
                EXPECT_EQ(bytesRequired, 1001U);
                EXPECT_TRUE(generatedOK);
                EXPECT_EQ(&outputBlock, &block);
                outputBlock[0] = 0xEE;
                generatedOK = handlerSucceeds;
            };
            EXPECT_EQ(shredder.GeneratePassBlock(3, block), handlerSucceeds);
            EXPECT_EQ(calls, 1);
            Bytes expected = Prefilled(1001);
            expected[0] = 0xEE;
            // Even when the handler reports failure, the method's built-in rule is not run in its
            // place.
            EXPECT_EQ(block, expected) << "the method's own rule must not run";
        }
    }
}

TEST(CustomPassData, HandlerSeesAnEmptyBlockAndMayReplaceTheArray) {
    TShredder shredder;
    shredder.OnOverwriteDataReq = [](TShredder&, std::int32_t, std::uint32_t bytesRequired, bool&, TShredBlock& out) {
        // An empty block gives bytesRequired 0, and the handler's longer replacement array is kept
        // as returned.
        EXPECT_EQ(bytesRequired, 0U);
        out = Bytes(64, 0x5A);
    };
    Bytes block;
    EXPECT_TRUE(shredder.GeneratePassBlock(1, block));
    EXPECT_EQ(block, Bytes(64, 0x5A));
}

// The caller writes bytesRequired bytes from the block, so a handler that leaves it shorter has
// not supplied the data, whatever it says.
TEST(CustomPassData, ShortenedBlockIsAFailure) {
    TShredder shredder;
    shredder.OnOverwriteDataReq = [](TShredder&, std::int32_t, std::uint32_t, bool&, TShredBlock& out) {
        // Halving the 100-byte block to 50 makes GeneratePassBlock return false, even though the
        // handler left generatedOK untouched.
        out.resize(out.size() / 2);
    };
    Bytes block(100);
    EXPECT_FALSE(shredder.GeneratePassBlock(1, block));
}

TEST(PassDataOutsideTheMethods, UnknownMethodProducesNothing) {
    TShredder shredder;
    shredder.IntMethod = static_cast<TShredMethod>(7);
    Bytes block = Prefilled(10);
    // An unknown method makes GeneratePassBlock return false, and the prefilled bytes must stay
    // unchanged.
    EXPECT_FALSE(shredder.GeneratePassBlock(1, block));
    EXPECT_EQ(block, Prefilled(10));
}

}  // namespace
}  // namespace vantor
