#include "numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace horavia {

double LeadingNumber(std::string_view text)
{
    // Gather the number's characters, skipping blanks wherever they stand.
    std::string s;
    enum { Sign, Int, Frac, ExpSign, Exp } state = Sign;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r')
            continue;
        const bool digit = ch >= '0' && ch <= '9';
        if (state == Sign && (ch == '+' || ch == '-')) {
            if (ch == '-')
                s += ch;
            state = Int;
        } else if ((state == Sign || state == Int || state == Frac) && digit) {
            s += ch;
            if (state == Sign)
                state = Int;
        } else if ((state == Sign || state == Int) && ch == '.') {
            s += ch;
            state = Frac;
        } else if ((state == Int || state == Frac || state == Sign) &&
                   (ch == 'e' || ch == 'E' || ch == 'd' || ch == 'D')) {
            s += 'e';
            state = ExpSign;
        } else if (state == ExpSign && (ch == '+' || ch == '-')) {
            s += ch;
            state = Exp;
        } else if ((state == ExpSign || state == Exp) && digit) {
            s += ch;
            state = Exp;
        } else {
            break;
        }
    }
    // Trim an exponent without digits ("12e", "12e-") and parse the rest.
    while (!s.empty() && (s.back() == 'e' || s.back() == '+' || s.back() == '-'))
        s.pop_back();
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    bool negative = false;
    if (begin != end && *begin == '-') {
        negative = true;
        ++begin;
    }
    double value = 0.0;
    if (begin != end) {
        std::string body(begin, end);
        if (body.front() == '.')
            body.insert(body.begin(), '0');
        if (body.front() == 'e')
            body.insert(body.begin(), '0');
        std::size_t dot = body.find('.');
        if (dot != std::string::npos && (dot + 1 == body.size() || body[dot + 1] == 'e'))
            body.insert(dot + 1, "0");
        const auto res = std::from_chars(body.data(), body.data() + body.size(), value);
        if (res.ec == std::errc::result_out_of_range)
            value = HUGE_VAL;
        else if (res.ec != std::errc())
            value = 0.0;
    }
    return negative ? -value : value;
}

std::string NumberText(double value)
{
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

std::string AmountFormat(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return "0.00";
    // Round the 15-digit decimal form, as the user sees it, not the binary fraction:
    // 2.675 shows as 2.68.
    char buf[64];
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
    std::string kept;
    if (keep > 0) {
        if (keep >= static_cast<int>(digits.size())) {
            kept = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
        } else {
            kept = digits.substr(0, static_cast<std::size_t>(keep));
            if (digits[static_cast<std::size_t>(keep)] >= '5') {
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
        kept = "1";
    }
    while (kept.size() < 3)
        kept.insert(kept.begin(), '0');
    std::string out = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    const bool isZero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace horavia
