#pragma once
// Currency: a signed 64-bit count of ten-thousandths, so four decimals are exact.

#include <compare>
#include <cstdint>
#include <optional>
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
// An exact running total that may pass the range on the way: only the final sum has to
// fit (+1, +6e14, +2, +6e14, +3, -6e14 totals 600000000000006). It keeps the sum modulo
// 2^64 and how often it wrapped, which costs one add and one rarely taken branch per value
// on any compiler, 32-bit ones included.
class CurrencySum {
public:
    void add(Currency value)
    {
        std::int64_t result = 0;
        if (__builtin_add_overflow(m_wrapped, value.raw, &result)) [[unlikely]]
            m_wraps += value.raw < 0 ? -1 : 1;
        m_wrapped = result; // the sum modulo 2^64 either way
    }
    void add(const CurrencySum& other)
    {
        add(Currency{other.m_wrapped});
        m_wraps += other.m_wraps;
    }
    // The total, or nothing when it does not fit a Currency.
    std::optional<Currency> total() const
    {
        if (m_wraps != 0)
            return std::nullopt;
        return Currency{m_wrapped};
    }

private:
    std::int64_t m_wrapped = 0;
    std::int64_t m_wraps = 0; // times the sum passed the top (+) or the bottom (-) of the range
};

// Said when a total to be shown does not fit; the run then ends without totals.
inline constexpr const char* kTotalTooLarge = "The total of these entries is too large to be shown.";

} // namespace horavia
