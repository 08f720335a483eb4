/*
 * Converts between typed text and doubles: a lenient reader, a strict check for the same kind of
 * text, and two formatters. LeadingNumber reports no failure and gives 0 when it finds no digits,
 * so a caller that must refuse bad input needs IsPlainNumber as well. The conversions do not
 * depend on the locale: the decimal mark is a point. Both formatters work from 15 significant
 * digits, which hides binary rounding noise.
 */
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace horavia {

// Collects the digits without the point and corrects the exponent for it. For "-1 2.50E1x" the
// digits are "1250" with two before the point, the scale is 1 - 2 = -1, and "1250e-1" gives -125.
double LeadingNumber(std::string_view text)
{
    // Gather the parts of the number, skipping blanks wherever they stand.
    bool negative = false;
    std::string digits;                          // the mantissa's digits, point left out
    std::size_t beforePoint = std::string::npos; // digits before the point, when there is one
    bool exponentNegative = false;
    long exponent = 0;
    enum class Part { Sign, Integer, Fraction, ExponentSign, Exponent } part = Part::Sign;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n')
            continue;
        const bool digit = ch >= '0' && ch <= '9';
        if (part == Part::Sign && (ch == '+' || ch == '-')) {
            negative = ch == '-';
            part = Part::Integer;
        } else if ((part == Part::Sign || part == Part::Integer || part == Part::Fraction) && digit) {
            digits += ch;
            if (part == Part::Sign)
                part = Part::Integer;
        } else if ((part == Part::Sign || part == Part::Integer) && ch == '.') {
            beforePoint = digits.size();
            part = Part::Fraction;
        } else if (part != Part::ExponentSign && part != Part::Exponent && (ch == 'E' || ch == 'e')) {
            part = Part::ExponentSign;
        } else if (part == Part::ExponentSign && (ch == '+' || ch == '-')) {
            exponentNegative = ch == '-';
            part = Part::Exponent;
        } else if ((part == Part::ExponentSign || part == Part::Exponent) && digit) {
            // Far beyond the range of a double either way; stop growing.
            if (exponent < 100000)
                exponent = exponent * 10 + (ch - '0');
            part = Part::Exponent;
        } else {
            // The first character that does not fit ends the number and what was gathered counts:
            // "1.2.3" reads as 1.2 and "12abc" as 12.
            break;
        }
    }
    // No digits at all and nothing but zeros both end here, whatever the exponent.
    const std::size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos)
        return 0.0;
    if (beforePoint == std::string::npos)
        beforePoint = digits.size();
    // digits × 10^scale, with the point folded into the exponent.
    const long scale = (exponentNegative ? -exponent : exponent) - static_cast<long>(digits.size() - beforePoint);
    const std::string significant = digits.substr(firstSignificant) + "e" + std::to_string(scale);
    double value = 0.0;
    const auto res = std::from_chars(significant.data(), significant.data() + significant.size(), value);
    // from_chars reports overflow and underflow with the same code and leaves value untouched. The
    // power of ten of the first significant digit tells them apart: 999 for "1E999", -999 for
    // "1E-999".
    if (res.ec == std::errc::result_out_of_range) {
        // Too large for a double reads as the largest one; too small as 0.
        const long order = static_cast<long>(digits.size() - firstSignificant) - 1 + scale;
        value = order > 0 ? std::numeric_limits<double>::max() : 0.0;
    }
    // Keeps a negative zero from getting out, for instance from "-1E-999".
    if (value == 0.0)
        return 0.0;
    return negative ? -value : value;
}

// Stricter than LeadingNumber about the exponent too: "E5" and "1E" are refused here, though the
// reader takes them as 0 and 1.
bool IsPlainNumber(std::string_view text)
{
    // The same grammar as LeadingNumber, but every character must belong to the number.
    enum class Part { Sign, Integer, Fraction, ExponentSign, Exponent } part = Part::Sign;
    bool mantissaDigits = false;
    bool exponentDigits = false;
    bool any = false;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n')
            continue;
        any = true;
        const bool digit = ch >= '0' && ch <= '9';
        if (part == Part::Sign && (ch == '+' || ch == '-')) {
            part = Part::Integer;
        } else if ((part == Part::Sign || part == Part::Integer || part == Part::Fraction) && digit) {
            mantissaDigits = true;
            if (part == Part::Sign)
                part = Part::Integer;
        } else if ((part == Part::Sign || part == Part::Integer) && ch == '.') {
            part = Part::Fraction;
        } else if (mantissaDigits && (part == Part::Integer || part == Part::Fraction) && (ch == 'E' || ch == 'e')) {
            part = Part::ExponentSign;
        } else if (part == Part::ExponentSign && (ch == '+' || ch == '-')) {
            part = Part::Exponent;
        } else if ((part == Part::ExponentSign || part == Part::Exponent) && digit) {
            exponentDigits = true;
            part = Part::Exponent;
        } else {
            return false;
        }
    }
    if (!any)
        return true; // an empty box reads as 0
    // The exponent parts are entered only after a mantissa digit, so only the exponent's own
    // digits remain to be checked.
    if (part == Part::ExponentSign || part == Part::Exponent)
        return exponentDigits;
    // Refuses a lone sign or point, while "5." and ".5" pass.
    return mantissaDigits;
}

std::string notPlainNumberMessage(std::string_view what, std::string_view example, bool plural)
{
    return std::string(what) + (plural ? " are" : " is") +
           " not a plain number. Please type digits with at most one point before the decimals (for example " +
           std::string(example) + "), without commas or letters.";
}

// Gives the shortest-looking form without trailing zeros: 0.1 + 0.2 shows as "0.3", 1e20 as
// "1E+20".
std::string NumberText(double value)
{
    // Negative zero compares equal to 0 as well, so "-0" is not shown.
    if (value == 0.0 || std::isnan(value))
        return "0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    for (char& ch : s)
        if (ch == 'e')
            ch = 'E';
    return s;
}

// Rounds on a string of decimal digits, halves away from zero. The sign is left out until the end.
std::string AmountFormat(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return "0.00";
    // Round the 15-digit decimal form, as the user sees it, not the binary fraction:
    // 2.675 shows as 2.68.
    char buf[64];
    // One digit before the point and 14 after it make the 15 digits.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);
    const auto epos = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < epos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    // Digits of the result before rounding: integer part plus two decimals.
    const int keep = exponent + 1 + 2;
    // For 2.675 the digits start "2675" and the exponent is 0, so keep is 3: "267" is kept, and
    // the next digit, 5, raises it to "268".
    std::string kept;
    if (keep > 0) {
        if (keep >= static_cast<int>(digits.size())) {
            // Large amounts have no digits left to round, so zeros fill the places up to the
            // cents.
            kept = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
        } else {
            kept = digits.substr(0, static_cast<std::size_t>(keep));
            if (digits[static_cast<std::size_t>(keep)] >= '5') {
                // Carries through trailing nines: 9.999 keeps "999", which turns to "000" and
                // gains a leading 1, giving "10.00".
                int i = static_cast<int>(kept.size()) - 1;
                while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
                    kept[static_cast<std::size_t>(i--)] = '0';
                if (i < 0)
                    kept.insert(kept.begin(), '1');
                else
                    ++kept[static_cast<std::size_t>(i)];
            }
        }
    } else if (keep == 0 && digits[0] >= '5') {
        // From 0.001 up to 0.01 no digit is kept, but the first may round up to a cent: 0.005
        // gives "0.01", 0.004 gives "0.00". Smaller values have a negative keep and stay zero.
        kept = "1";
    }
    // Ensures a digit before the point: "1" becomes "001" and then "0.01".
    while (kept.size() < 3)
        kept.insert(kept.begin(), '0');
    std::string out = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    // An amount that rounds to zero gets no minus sign: -0.004 shows as "0.00".
    const bool isZero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace horavia
