#include "clipboardtable.h"

#include <algorithm>

#include "records/text.h"

namespace horavia {
namespace {

// An optional minus, digits, and at most one point followed by digits.
bool isFigure(const std::string& text)
{
    std::size_t i = text.starts_with('-') ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits && !text.ends_with('.');
}

std::string escapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only the hours, rate and charge columns hold figures; a spreadsheet may read those as
// numbers. Anything else ("0042", "1.10", a date) is pasted as the text shown.
bool isFigureColumn(int column)
{
    return column == kHoursColumn || column == kRateColumn || column == kChargeColumn;
}

// The cell as shown, spaces included: HTML readers fold runs of spaces into one unless
// told otherwise (white-space:pre; Excel reads its own mso-spacerun marker instead).
std::string preservedText(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != ' ') {
            const std::size_t end = std::min(text.find(' ', i), text.size());
            out += escapeHtml(text.substr(i, end - i));
            i = end;
            continue;
        }
        const std::size_t end = std::min(text.find_first_not_of(' ', i), text.size());
        const bool single = end - i == 1 && i > 0 && end < text.size();
        if (single)
            out += ' ';
        else
            out += "<span style=\"mso-spacerun:yes\">" + text.substr(i, end - i) + "</span>";
        i = end;
    }
    return out;
}

} // namespace

std::string clipboardText(const ReportGrid& grid)
{
    std::string out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (r > 0)
            out += '\r';
        for (int c = 0; c < kReportColumns; ++c) {
            if (c > 0)
                out += '\t';
            out += grid.cellText(r, c);
        }
    }
    return out;
}

std::string clipboardHtml(const ReportGrid& grid)
{
    std::string out = "<html><head><meta charset=\"utf-8\"></head><body><table>\n";
    for (int r = 0; r < grid.rowCount(); ++r) {
        out += "<tr>";
        for (int c = 0; c < kReportColumns; ++c) {
            const std::string& cell = grid.cellText(r, c);
            const char* tag = r == 0 ? "th" : "td";
            if (r > 0 && isFigureColumn(c) && isFigure(trimSpaces(cell)))
                out += std::string("<") + tag + " align=\"right\">" + trimSpaces(cell);
            else if (cell.empty())
                out += std::string("<") + tag + ">";
            else
                out += std::string("<") + tag + " style=\"mso-number-format:'\\@';white-space:pre\">" +
                       preservedText(cell);
            out += std::string("</") + tag + ">";
        }
        out += "</tr>\n";
    }
    out += "</table></body></html>\n";
    return out;
}

} // namespace horavia
