#pragma once
// Currency: a signed 64-bit count of ten-thousandths, so four decimals are exact.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace horavia {

struct Currency {
    std::int64_t raw = 0; // value * 10 000

    // Rounds the decimal value to four places, halves to the even neighbour (0.00015 gives
    // 0.0002); values beyond the range saturate, NaN gives 0.
    static Currency fromDouble(double value);
    static constexpr Currency fromRaw(std::int64_t r) { return Currency{r}; }
    static constexpr Currency fromWhole(std::int64_t units) { return Currency{units * 10000}; }
    double toDouble() const { return static_cast<double>(raw) / 10000.0; }

    friend constexpr Currency operator-(Currency c) { return Currency{-c.raw}; }
    friend constexpr Currency operator+(Currency a, Currency b) { return Currency{a.raw + b.raw}; }
    friend constexpr Currency operator-(Currency a, Currency b) { return Currency{a.raw - b.raw}; }
    friend constexpr auto operator<=>(Currency, Currency) = default;
};

// True when a Currency holds the value as it stands (rounded to four places): finite and
// within -922337203685477.5808 to 922337203685477.5807.
bool fitsCurrency(double value);
// The one message that refuses such a value; `what` names it ("The rate").
std::string tooLargeMessage(std::string_view what);

// Adds `value` to `sum` exactly; false, with `sum` unchanged, when the result would not fit.
inline bool addExactly(Currency& sum, Currency value)
{
    std::int64_t result = 0;
    if (__builtin_add_overflow(sum.raw, value.raw, &result))
        return false;
    sum.raw = result;
    return true;
}
// Said when a total to be shown does not fit; the run then ends without totals.
inline constexpr const char* kTotalTooLarge = "The total of these entries is too large to be shown.";

} // namespace horavia
