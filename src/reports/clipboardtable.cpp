#include "clipboardtable.h"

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

// A date cell of the report (ddmmyyyy) would lose its leading zero as a number.
bool isDateColumn(int column)
{
    return column == kDateColumn;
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
            const std::string cell = trimSpaces(grid.cellText(r, c));
            const char* tag = r == 0 ? "th" : "td";
            if (r > 0 && !isDateColumn(c) && isFigure(cell))
                out += std::string("<") + tag + " align=\"right\">" + cell;
            else if (cell.empty())
                out += std::string("<") + tag + ">";
            else
                out += std::string("<") + tag + " style=\"mso-number-format:'\\@'\">" + escapeHtml(cell);
            out += std::string("</") + tag + ">";
        }
        out += "</tr>\n";
    }
    out += "</table></body></html>\n";
    return out;
}

} // namespace horavia
