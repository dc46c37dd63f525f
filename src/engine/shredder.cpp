#include "engine/shredder.h"

#include <cstddef>

namespace vantor {

const std::array<std::int32_t, 7> ShredMethodPasses = {-1, -1, -1, 3, 3, 7, 35};

namespace {

// The string table of the method titles, keyed by their ids.
constexpr int kIdTitleZeros = kShredMethodTitleFirstId;
constexpr int kIdTitleOnes = kShredMethodTitleFirstId + 1;
constexpr int kIdTitlePseudorandom = kShredMethodTitleFirstId + 2;
constexpr int kIdTitleRCMP = kShredMethodTitleFirstId + 3;
constexpr int kIdTitleUSDOD_E = kShredMethodTitleFirstId + 4;
constexpr int kIdTitleUSDOD_ECE = kShredMethodTitleFirstId + 5;
constexpr int kIdTitleGutmann = kShredMethodTitleFirstId + 6;

struct TitleString {
    int id;
    const char* text;
};

constexpr TitleString kTitleStrings[] = {
    {kIdTitleZeros, "Zeros"},
    {kIdTitleOnes, "Ones"},
    {kIdTitlePseudorandom, "Pseudorandom data"},
    {kIdTitleRCMP, "RCMP (DSX)"},
    {kIdTitleUSDOD_E, "US DoD 5220.22-M (E)"},
    {kIdTitleUSDOD_ECE, "US DoD 5220.22-M (ECE)"},
    {kIdTitleGutmann, "Gutmann (35 pass)"},
};

// An id the table does not hold loads as an empty text.
std::string LoadTitleString(int id) {
    for (const TitleString& entry : kTitleStrings) {
        if (entry.id == id) return entry.text;
    }
    return {};
}

}  // namespace

std::string ShredMethodTitle(TShredMethod method) {
    return LoadTitleString(kShredMethodTitleFirstId + static_cast<int>(method));
}

std::int32_t TShredder::PassTotal() const {
    const auto index = static_cast<std::size_t>(IntMethod);
    // A method outside the table has no fixed count either; its data cannot be produced, so the
    // overwrite fails on its first pass rather than skipping the item.
    if (index >= ShredMethodPasses.size() || ShredMethodPasses[index] < 0) return IntPasses;
    return ShredMethodPasses[index];
}

}  // namespace vantor
