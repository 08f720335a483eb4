#include "currency.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace horavia {

bool fitsCurrency(double value)
{
    // Near the limits doubles lie 0.125 apart: the largest that fit are +-922337203685477.5,
    // and these need no rounding, so the conversion below is exact for them.
    constexpr double kLargest = 922337203685477.5;
    return std::isfinite(value) && std::fabs(value) <= kLargest;
}

std::string tooLargeMessage(std::string_view what)
{
    return std::string(what) + " is too large to be stored. Please enter a smaller number.";
}

Currency Currency::fromDouble(double value)
{
    if (std::isnan(value))
        return Currency{0};
    // Beyond the range, saturate rather than overflow.
    if (!fitsCurrency(value))
        return Currency{value > 0 ? std::numeric_limits<std::int64_t>::max()
                                  : std::numeric_limits<std::int64_t>::min()};
    if (std::fabs(value) < 0.00001)
        return Currency{0};

    // Round the decimal the number stands for (its shortest exact spelling), not the binary
    // fraction that holds it: 0.00015 is a half and goes to the even 0.0002, although
    // 0.00015 * 10000 computes to just under 1.5.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const char* p = buf;
    std::int64_t raw = 0;
    for (; p != res.ptr && *p != '.'; ++p)
        raw = raw * 10 + (*p - '0');
    if (p != res.ptr)
        ++p;
    for (int place = 0; place < 4; ++place) {
        raw *= 10;
        if (p != res.ptr)
            raw += *p++ - '0';
    }
    if (p != res.ptr) {
        // The digits after the fourth place: above, below or exactly a half.
        const char first = *p++;
        bool beyondHalf = false;
        for (; p != res.ptr; ++p)
            beyondHalf = beyondHalf || *p != '0';
        if (first > '5' || (first == '5' && (beyondHalf || raw % 2 == 1)))
            ++raw;
    }
    return Currency{value < 0 ? -raw : raw};
}

} // namespace horavia
