#pragma once
// The printed lists as page layouts: a title on the first page, 8-point lines, and a
// fresh page every 70 lines.

#include <string>
#include <vector>

#include "records/printing.h"

namespace horavia::lists {

// Names are the chooser items in the order shown; each prints as its first 30
// characters. Page 1 holds 69 names under the title, later pages 70 after three
// blank lines.
PrintDocument nameListPrintout(const std::string& title, const std::vector<std::string>& items);

// Lines are the hidden employee print lines (name padded to 30, then the rate). Every
// page carries the "Employee" / "Rate" heading; rates end in column 65.
PrintDocument employeeListPrintout(const std::vector<std::string>& printLines);

} // namespace horavia::lists
