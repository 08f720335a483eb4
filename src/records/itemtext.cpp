#include "itemtext.h"

#include <cmath>
#include <string>

#include "numbers.h"
#include "records.h"
#include "text.h"

namespace horavia {

std::string ItemText(std::string_view storedName, std::int64_t recordNumber)
{
    // 80 spaces, then the number as printed with its sign position: 81 spaces in all.
    return trimSpaces(storedName) + std::string(81, ' ') + std::to_string(recordNumber);
}

int ItemNumber(std::string_view itemText)
{
    const std::string_view tail = itemText.size() > 5 ? itemText.substr(itemText.size() - 5) : itemText;
    return static_cast<int>(std::trunc(LeadingNumber(tail)));
}

std::string ItemName(std::string_view itemText)
{
    return trimSpaces(leftChars(itemText, kNameWidth));
}

} // namespace horavia
