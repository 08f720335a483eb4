#include "itemtext.h"

#include <cmath>
#include <string>

#include "numbers.h"
#include "records.h"
#include "text.h"

namespace horavia {

std::string ItemText(std::string_view storedName, std::int64_t recordNumber)
{
    // 80 spaces, then the number as printed with its sign position (a space for a
    // positive number): 81 spaces before the digits.
    std::string text = trimSpaces(storedName);
    text.append(recordNumber < 0 ? 80 : 81, ' ');
    text += std::to_string(recordNumber);
    return text;
}

int ItemNumber(std::string_view itemText)
{
    // The last five characters, not bytes: a name with accented letters is longer in UTF-8.
    const std::size_t length = textLength(itemText);
    const std::string tail = length > 5 ? std::string(itemText.substr(leftChars(itemText, length - 5).size()))
                                        : std::string(itemText);
    const double number = std::trunc(LeadingNumber(tail));
    // Such tails as "1E+99" read as no record at all rather than overflowing.
    if (!(std::fabs(number) <= 2147483647.0))
        return 0;
    return static_cast<int>(number);
}

std::string ItemName(std::string_view itemText)
{
    return trimSpaces(leftChars(itemText, kNameWidth));
}

} // namespace horavia
