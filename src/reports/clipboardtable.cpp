#include "clipboardtable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "records/itemtext.h"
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

// A calendar date written ddmmyyyy, as the Date column shows it.
std::optional<std::chrono::year_month_day> shownDate(const std::string& text)
{
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto number = [&text](std::size_t at, std::size_t length) { return std::stoi(text.substr(at, length)); };
    const std::chrono::year_month_day date{std::chrono::year(number(4, 4)),
                                           std::chrono::month(static_cast<unsigned>(number(2, 2))),
                                           std::chrono::day(static_cast<unsigned>(number(0, 2)))};
    if (!date.ok())
        return std::nullopt;
    return date;
}

// The date as the spreadsheets' day number (days since 30 December 1899).
long spreadsheetDay(std::chrono::year_month_day date)
{
    using namespace std::chrono;
    constexpr sys_days kEpoch = year(1899) / December / 30;
    return static_cast<long>((sys_days(date) - kEpoch).count());
}

std::string isoDate(std::chrono::year_month_day d)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return text;
}

std::string trimmedRight(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// How the hints below are read: Calc takes a cell's value and format from sdval/sdnum (2057,
// British English, so DD/MM/YYYY means day first; "@" keeps a text that looks like a number
// as text) and ignores mso-number-format; Excel does the opposite. Each cell carries both.
constexpr const char* kTextHints = " sdnum=\"1033;0;@\" style=\"mso-number-format:'\\@';white-space:pre\"";

} // namespace

std::string copiedCell(const ReportGrid& grid, int row, int column)
{
    std::string text = grid.cellText(row, column);
    // A summary's client cell holds the chooser item (name, 80 blanks, list number): only
    // the name is shown, so only the name is copied.
    if (row > 0 && column == kClientColumn && !grid.entryAt(row)) {
        const std::size_t gap = text.find(std::string(80, ' '));
        if (gap != std::string::npos && ItemText(text.substr(0, gap), ItemNumber(text)) == text)
            return trimSpaces(text.substr(0, gap));
    }
    // Names are held padded to their field's width; pasted, the blanks would be part of them.
    return trimmedRight(std::move(text));
}

std::string clipboardText(const ReportGrid& grid)
{
    std::string out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (r > 0)
            out += '\r';
        for (int c = 0; c < kReportColumns; ++c) {
            if (c > 0)
                out += '\t';
            out += copiedCell(grid, r, c);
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
            const std::string cell = copiedCell(grid, r, c);
            const std::string tag = r == 0 ? "th" : "td";
            const auto date = r > 0 && c == kDateColumn ? shownDate(cell) : std::nullopt;
            if (r > 0 && isFigureColumn(c) && isFigure(trimSpaces(cell))) {
                const std::string figure = trimSpaces(cell);
                out += "<" + tag + " align=\"right\" sdval=\"" + figure +
                       "\" sdnum=\"1033;0;0.00\" style=\"mso-number-format:'0\\.00'\">" + figure;
            } else if (date) {
                // ISO text, which Excel reads as a date in any locale, shown day first.
                out += "<" + tag + " sdval=\"" + std::to_string(spreadsheetDay(*date)) +
                       "\" sdnum=\"2057;2057;DD/MM/YYYY\" style=\"mso-number-format:'dd\\/mm\\/yyyy'\">" +
                       isoDate(*date);
            } else if (cell.empty()) {
                out += "<" + tag + ">";
            } else {
                out += "<" + tag + kTextHints + ">" + preservedText(cell);
            }
            out += "</" + tag + ">";
        }
        out += "</tr>\n";
    }
    out += "</table></body></html>\n";
    return out;
}

} // namespace horavia
