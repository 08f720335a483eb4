/*
 * Turns raw script values into messages, fields, flags, percentages and path parts. The functions
 * depend only on their arguments and keep no state, so they can be called in any order.
 */
#include "scripttext.h"

#include <charconv>

namespace horavia::uninstall {

std::string ExpandMessage(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'N')) {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitFields(std::string_view value)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t mark = value.find('?', start);
        if (mark == std::string_view::npos) {
            fields.emplace_back(value.substr(start));
            break;
        }
        fields.emplace_back(value.substr(start, mark - start));
        start = mark + 1;
    }
    return fields;
}

bool parseFlag(std::string_view value)
{
    // std::from_chars accepts a minus sign but no plus. Requiring `end` to reach the end of the
    // text makes "12x" a no, as is a number too large for int.
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    int number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        return false;
    return number != 0;
}

int progressPercent(int index, int count)
{
    if (count <= 1)
        return 100;
    const long long numerator = static_cast<long long>(index) * 100;
    const long long denominator = count - 1;
    long long quotient = numerator / denominator;
    // Doubling the remainder finds halves without floating point. For a count of 9, index 1 gives
    // 12 rest 4 and stays 12, while index 3 gives 37 rest 4 and becomes 38.
    const long long twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

std::string folderOf(std::string_view path)
{
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

std::string fileNameOf(std::string_view path)
{
    std::size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

} // namespace horavia::uninstall
