#pragma once
// Number reading and writing shared by the forms and reports.

#include <string>
#include <string_view>

namespace horavia {

// The leading number of a text: blanks, tabs and line feeds anywhere are ignored; an
// optional sign, digits, "." and digits, then an optional exponent (E, optional sign,
// digits). Anything else, a comma included, ends the number. 0 when there is none; a
// number too large for a double reads as the largest one. Never fails.
double LeadingNumber(std::string_view text);

// True when LeadingNumber reads the whole text: blanks, or one number with nothing after
// it (no comma, no second point, no letters after the digits). A number box refuses any
// other text rather than store the part it could read.
bool IsPlainNumber(std::string_view text);
// The one message that refuses such a text; `what` names the box ("The rate", or a plural
// such as "The hours" with `plural`), `example` is a number of the kind the box takes.
std::string notPlainNumberMessage(std::string_view what, std::string_view example = "45.50", bool plural = false);

// At most 15 significant digits, no trailing zeros, "0" before a leading point,
// "." as the decimal point (83.3333333333333, 0.5, -12, 1E+15).
std::string NumberText(double value);

// The report amount format "###0.00": two decimals, halves away from zero.
std::string AmountFormat(double value);

} // namespace horavia
