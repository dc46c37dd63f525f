#pragma once
// A progress bar counts in int; the erase counts bytes in 64 bits. Counts past the bar's range are
// halved as often as needed, range and positions alike, so the bar still moves in step.

#include <climits>
#include <cstdint>

namespace vantor {

class BarScale {
public:
    // For a range that ends at `high` (not negative).
    explicit BarScale(std::int64_t high = 0) {
        while ((high >> shift_) > INT_MAX) ++shift_;
    }

    int operator()(std::int64_t value) const { return static_cast<int>(value >> shift_); }

private:
    int shift_ = 0;
};

}  // namespace vantor
