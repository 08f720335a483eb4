#pragma once
// The date text of the hours-today window (ddmmyyyy) and its one-day steps. Every year
// divisible by 4 counts as a leap year, as the office's files have always been read.

#include <string>
#include <string_view>

#include "records/currency.h"

namespace horavia {

// The previous and the next day of a date text; both return ddmmyyyy.
std::string StepDayBack(std::string_view dateText);
std::string StepDayForward(std::string_view dateText);

// The stored date number (yyyymmdd) of a date text ddmmyyyy.
Currency DateNumber(std::string_view dateText);

} // namespace horavia
