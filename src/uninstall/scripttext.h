#pragma once
// Small text rules of the uninstall script: message expansion, entry fields, flags and progress.

#include <string>
#include <string_view>
#include <vector>

namespace horavia::uninstall {

// "%n" or "%N" becomes a line break.
std::string ExpandMessage(std::string_view text);

// Every "?" separates two fields; a trailing empty field disappears, an empty field between two
// others stays, and an empty value has no fields at all.
std::vector<std::string> SplitFields(std::string_view value);

// A flag is an integer: anything but 0 is yes; an empty value or one that is not an integer is no.
bool parseFlag(std::string_view value);

// The bar's position after entry `index` (from 0) of `count`: index * 100 / (count - 1), rounded to
// the nearest whole number with halves going to the even neighbour; a single entry shows 100.
int progressPercent(int index, int count);

// The folder part of a path (without its trailing separator) and the file name part. Both "\" and "/"
// separate, as they do for the system.
std::string folderOf(std::string_view path);
std::string fileNameOf(std::string_view path);

} // namespace horavia::uninstall
