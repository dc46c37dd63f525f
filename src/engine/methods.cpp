// The data of every pass of the overwrite methods. The methods are tables of pass fills; the
// code below only knows how to lay a fill over a block.

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/pass_data.h"
#include "engine/random.h"
#include "engine/shredder.h"

namespace vantor {

namespace {

enum class FillKind { kUnchanged, kRandom, kPattern, kRcmpStamp };

struct PassFill {
    FillKind kind;
    std::array<std::uint8_t, 3> pattern{};
    std::size_t patternLength = 0;
};

constexpr PassFill Unchanged() { return {FillKind::kUnchanged}; }
constexpr PassFill Random() { return {FillKind::kRandom}; }
constexpr PassFill RcmpStamp() { return {FillKind::kRcmpStamp}; }
constexpr PassFill Constant(std::uint8_t value) { return {FillKind::kPattern, {value}, 1}; }
constexpr PassFill Pattern(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return {FillKind::kPattern, {a, b, c}, 3};
}

// Passes 1 to 3 of the RCMP DSX sequence.
constexpr PassFill kRcmpPasses[] = {Constant(0x00), Constant(0xFF), RcmpStamp()};

// Passes 1 to 7 of US DoD 5220.22-M; the E variant stops after pass 3.
constexpr PassFill kDodPasses[] = {Constant(0x00), Constant(0xFF), Random(), Constant(0x7F),
                                   Constant(0x00), Constant(0xFF), Random()};

// Passes 5 to 31 of Gutmann's table, in its published order; the passes around them are random.
constexpr std::int32_t kGutmannFirstPatternPass = 5;
constexpr PassFill kGutmannPatternPasses[] = {
    Pattern(0x55, 0x55, 0x55), Pattern(0xAA, 0xAA, 0xAA),
    Pattern(0x92, 0x49, 0x24), Pattern(0x49, 0x24, 0x92), Pattern(0x24, 0x92, 0x49),
    Pattern(0x00, 0x00, 0x00), Pattern(0x11, 0x11, 0x11), Pattern(0x22, 0x22, 0x22),
    Pattern(0x33, 0x33, 0x33), Pattern(0x44, 0x44, 0x44), Pattern(0x55, 0x55, 0x55),
    Pattern(0x66, 0x66, 0x66), Pattern(0x77, 0x77, 0x77), Pattern(0x88, 0x88, 0x88),
    Pattern(0x99, 0x99, 0x99), Pattern(0xAA, 0xAA, 0xAA), Pattern(0xBB, 0xBB, 0xBB),
    Pattern(0xCC, 0xCC, 0xCC), Pattern(0xDD, 0xDD, 0xDD), Pattern(0xEE, 0xEE, 0xEE),
    Pattern(0xFF, 0xFF, 0xFF),
    Pattern(0x92, 0x49, 0x24), Pattern(0x49, 0x24, 0x92), Pattern(0x24, 0x92, 0x49),
    Pattern(0x6D, 0xB6, 0xDB), Pattern(0xB6, 0xDB, 0x6D), Pattern(0xDB, 0x6D, 0xB6),
};

// The entry of `table` for 1-based pass n, or `outside` when n is not in it.
template <std::size_t N>
PassFill ByPass(const PassFill (&table)[N], std::int32_t n, std::int32_t firstPass, PassFill outside) {
    if (n < firstPass || n - firstPass >= static_cast<std::int32_t>(N)) return outside;
    return table[n - firstPass];
}

PassFill FillOfPass(TShredMethod method, std::int32_t n) {
    switch (method) {
        case smZeros: return Constant(0x00);
        case smOnes: return Constant(0xFF);
        case smPseudorandom: return Random();
        case smRCMP: return ByPass(kRcmpPasses, n, 1, Unchanged());
        case smUSDOD_E:
        case smUSDOD_ECE: return ByPass(kDodPasses, n, 1, Unchanged());
        case smGutmann: return ByPass(kGutmannPatternPasses, n, kGutmannFirstPatternPass, Random());
    }
    return Unchanged();
}

// Pattern byte (i mod length) at every index i, so the pattern starts afresh with each block.
void FillPattern(TShredBlock& block, const std::uint8_t* pattern, std::size_t length) {
    if (block.empty()) return;
    if (length == 1) {
        std::fill(block.begin(), block.end(), pattern[0]);
        return;
    }
    std::size_t filled = std::min(length, block.size());
    std::memcpy(block.data(), pattern, filled);
    // Doubling the filled prefix keeps the phase, since it always starts at index 0.
    while (filled < block.size()) {
        const std::size_t chunk = std::min(filled - filled % length, block.size() - filled);
        std::memcpy(block.data() + filled, block.data(), chunk);
        filled += chunk;
    }
}

// printf's "%.<digits>d": a sign when negative, then at least `digits` digits.
void AppendPadded(std::string& text, int value, std::size_t digits) {
    if (value < 0) text += '-';
    const std::string number = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    if (number.size() < digits) text.append(digits - number.size(), '0');
    text += number;
}

TLocalDateTime SystemLocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec};
}

char LocaleDecimalSeparator() {
    const char* point = std::localeconv()->decimal_point;
    return point != nullptr && point[0] != '\0' ? point[0] : '.';
}

// "1.40" in the locale's notation, then the moment as YYYYMMDDhhmmss: 18 characters.
std::string RcmpStamp(const TLocalDateTime& at, char decimalSeparator) {
    std::string stamp = "1";
    stamp += decimalSeparator;
    stamp += "40";
    AppendPadded(stamp, at.Year, 4);
    for (int field : {at.Month, at.Day, at.Hour, at.Minute, at.Second}) AppendPadded(stamp, field, 2);
    return stamp;
}

}  // namespace

bool IsRandomPass(TShredMethod method, std::int32_t passNumber) {
    return static_cast<std::size_t>(method) < ShredMethodPasses.size() &&
           FillOfPass(method, passNumber).kind == FillKind::kRandom;
}

bool TShredder::GeneratePassBlock(std::int32_t passNumber, TShredBlock& block) {
    bool generatedOK = true;
    if (OnOverwriteDataReq) {
        const auto bytesRequired = static_cast<std::uint32_t>(block.size());
        OnOverwriteDataReq(*this, passNumber, bytesRequired, generatedOK, block);
        // The caller writes bytesRequired bytes from the block; a handler that shortened it
        // has not produced them.
        return generatedOK && block.size() >= bytesRequired;
    }

    if (static_cast<std::size_t>(IntMethod) >= ShredMethodPasses.size()) return false;

    const PassFill fill = FillOfPass(IntMethod, passNumber);
    switch (fill.kind) {
        case FillKind::kUnchanged: break;
        case FillKind::kRandom: {
            const auto lock = SharedRandom::Lock();
            SharedRandom::Instance().Fill(block.data(), block.size());
            break;
        }
        case FillKind::kPattern: FillPattern(block, fill.pattern.data(), fill.patternLength); break;
        case FillKind::kRcmpStamp: {
            const std::string stamp = RcmpStamp(LocalNow ? LocalNow() : SystemLocalNow(),
                                                DecimalSeparator ? DecimalSeparator() : LocaleDecimalSeparator());
            FillPattern(block, reinterpret_cast<const std::uint8_t*>(stamp.data()), stamp.size());
            break;
        }
    }
    return generatedOK;
}

}  // namespace vantor
