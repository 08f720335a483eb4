#pragma once
// Chooser items: the trimmed name, 81 spaces, then the record number, so the
// number can be read back from the last five characters.

#include <cstdint>
#include <string>
#include <string_view>

namespace horavia {

std::string ItemText(std::string_view storedName, std::int64_t recordNumber);
// The number in the last five characters; 0 for items such as "  ALL" and " N/A".
int ItemNumber(std::string_view itemText);
// The name part: the first 30 characters with surrounding spaces removed.
std::string ItemName(std::string_view itemText);

} // namespace horavia
