#pragma once
// The one alphabetical order of names, used wherever names are shown or listed in order
// (choosers, list forms, report sorts, summaries, hours today): one weight per
// Windows-1252 character, compared character by character from the left. Upper and lower
// case share a weight; a letter with an accent (and ß, æ, œ, ð) comes right after its
// base letter and before the next letter, so "Émile" sorts among the E names and "Šimon"
// among the S names. Every other character keeps the place of its upper case's
// Windows-1252 code: the signs at 0x80-0x9F (€ ’ “ – ™ ƒ) between "~" and the no-break
// space, before £ « ° · ½ and the letters at 0xC0-0xFF.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace horavia {

// The weight of one stored byte (Windows-1252); equal only for the two cases of a letter.
std::uint8_t collationWeight(unsigned char ansiByte);

// A byte string whose plain byte order is the collation of the (UTF-8) text. Characters
// the code page lacks sort after every stored character, by code.
std::string collationKey(std::string_view utf8);

// a before b in the collation.
bool collatesBefore(std::string_view a, std::string_view b);

// Sorts into the collation, keeping the order of texts that collate equal.
void sortCollated(std::vector<std::string>& texts);

} // namespace horavia
