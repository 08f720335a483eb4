/*
 * Turns a report grid into a table for export and writes that table as CSV text. reportExportTable
 * first decides whether the grid holds a summary, then takes the headings from row 0 and notes the
 * numbers of the rows worth exporting. The cells themselves are read from the grid when ExportRows
 * is indexed, so the grid must outlive the table and keep its rows in place until the export is
 * done. exportCell classifies each cell as date, figure or text, while exportCsv writes just the
 * headings and the cells' text.
 */
#include "reportexport.h"

#include <charconv>

#include "records/itemtext.h"
#include "records/text.h"

namespace horavia {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An optional minus, digits, and at most one point followed by digits: what "###0.00" writes.
bool isFigure(std::string_view text)
{
    // A lone "-" gets past the sign but fails for want of digits; "-12.50" passes, and "12." is
    // refused at the end.
    std::size_t i = text.starts_with('-') ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i]))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits && !text.ends_with('.');
}

// Does not check its input: callers pass two or four characters already proved to be digits, so
// the value cannot overflow an int.
int digitsValue(std::string_view text)
{
    int value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

bool allDigits(std::string_view text)
{
    for (const char c : text)
        if (!isDigit(c))
            return false;
    // Empty text has no digit to fail on, so it is refused here.
    return !text.empty();
}

bool realDay(int year, int month, int day)
{
    // The month is checked before it indexes this table.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Spreadsheets count days from 1900; the program's dates start in 1990.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // Century years need the 400 rule: 2000 has a 29 February, 1900 does not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A summary's client cell holds the whole chooser item (name, 81 blanks, record number);
// the grid shows the name. The item's shape, not the column, tells it from a name.
bool isChooserItem(std::string_view text, std::string& name)
{
    // Finds the last character before the trailing digits. For "Smith", 81 blanks and "12" this is
    // index 85, the name ends at index 4, and the difference gives the 81 blanks. Text that is all
    // digits, or has none at its end, is no item.
    const std::size_t digitsFrom = text.find_last_not_of("0123456789");
    if (digitsFrom == std::string_view::npos || digitsFrom + 1 == text.size())
        return false;
    const std::size_t nameEnd = text.find_last_not_of(' ', digitsFrom);
    // With nothing but blanks before the number there is no name end to subtract, so the blanks
    // are counted from the start of the text.
    const std::size_t blanks = nameEnd == std::string_view::npos ? digitsFrom + 1 : digitsFrom - nameEnd;
    if (blanks < 80 || ItemNumber(text) <= 0)
        return false;
    name = nameEnd == std::string_view::npos ? std::string() : std::string(text.substr(0, nameEnd + 1));
    return true;
}

std::string selectionName(const std::string& item)
{
    return item == kAllItem ? std::string("ALL") : ItemName(item);
}

std::string selectionLine(const ReportSelection& s, bool summary)
{
    std::string line = summary ? "Alpha Summary" : "Report";
    if (!summary)
        line += "   Client: " + selectionName(s.client.item);
    line += "   Employee: " + selectionName(s.employee.item);
    line += "   Category: " + selectionName(s.category.item);
    line += "   Job Name: " + selectionName(s.job.item);
    line += "   From: " + s.fromText + "   To: " + s.toText;
    // The summaries count invoice lines whatever the boxes say.
    if (!summary && s.ignoreInvoices)
        line += "   Ignore Invoices";
    if (!summary && s.invoicesOnly)
        line += "   Show Invoices Only";
    return line;
}

} // namespace

// The outputs are filled before the day is checked, so they mean something only when this returns
// true: 31022024 sets them all and still returns false.
bool shownDate(std::string_view text, int& year, int& month, int& day, std::string& format)
{
    if (text.size() == 8 && allDigits(text)) {
        format = "ddmmyyyy";
        day = digitsValue(text.substr(0, 2));
        month = digitsValue(text.substr(2, 2));
        year = digitsValue(text.substr(4, 4));
    } else if (text.size() == 10 && text[2] == '/' && text[5] == '/' && allDigits(text.substr(0, 2)) &&
               allDigits(text.substr(3, 2)) && allDigits(text.substr(6, 4))) {
        format = "dd/mm/yyyy";
        day = digitsValue(text.substr(0, 2));
        month = digitsValue(text.substr(3, 2));
        year = digitsValue(text.substr(6, 4));
    } else {
        return false;
    }
    return realDay(year, month, day);
}

ExportCell exportCell(const ReportGrid& grid, int row, int column)
{
    ExportCell cell;
    std::string text = grid.cellText(row, column);
    // As the grid shows it: names are held padded to their width.
    text.erase(text.find_last_not_of(' ') + 1);
    // Blank cells end here too: for them find_last_not_of gives npos, which plus 1 wraps to 0, so
    // the erase empties the text.
    if (text.empty())
        return cell;
    cell.kind = ExportCell::Kind::Text;
    // A cell in the date column that is no real date stays Text and keeps what the grid shows.
    if (column == kDateColumn &&
        shownDate(text, cell.year, cell.month, cell.day, cell.dateFormat)) {
        cell.kind = ExportCell::Kind::Date;
    } else if (column == kHoursColumn || column == kRateColumn || column == kChargeColumn) {
        const std::string figure = trimSpaces(text);
        if (isFigure(figure)) {
            double value = 0;
            const auto [end, ec] = std::from_chars(figure.data(), figure.data() + figure.size(), value);
            // The number must parse to its last character and fit a double; otherwise the cell
            // stays Text with its blanks in front kept.
            if (ec == std::errc() && end == figure.data() + figure.size()) {
                cell.kind = ExportCell::Kind::Figure;
                text = figure;
                cell.figure = value;
            }
        }
    } else if (std::string name; column == kClientColumn && !grid.entryAt(row) && isChooserItem(text, name)) {
        text = name;
    }
    cell.text = std::move(text);
    return cell;
}

bool gridHoldsSummary(const ReportGrid& grid)
{
    // One listed entry settles it; without any, a single chooser item in the client column marks a
    // summary. A grid with neither counts as a plain report.
    if (!grid.entries().empty())
        return false;
    for (int r = 1; r < grid.rowCount(); ++r) {
        std::string name;
        if (isChooserItem(grid.cellText(r, kClientColumn), name))
            return true;
    }
    return false;
}

ExportTable reportExportTable(const ReportGrid& grid, const ReportSelection& selection)
{
    ExportTable table;
    const bool summary = gridHoldsSummary(grid);
    table.sheetName = summary ? "Alpha Summary" : "Report";
    table.selectionLine = selectionLine(selection, summary);
    for (int c = 0; c < kExportColumns; ++c)
        table.headings.push_back(grid.cellText(0, c));
    std::vector<int> rows;
    // Row 0 is skipped because it has already gone into the headings.
    for (int r = 1; r < grid.rowCount(); ++r) {
        // Listed entries always show their date and figures; only text rows can be blank.
        bool blank = grid.entryAt(r) == nullptr;
        // Stops at the first cell with something in it, and does not run at all for a listed
        // entry, where blank starts false.
        for (int c = 0; blank && c < kExportColumns; ++c)
            blank = grid.cellText(r, c).find_first_not_of(' ') == std::string::npos;
        if (!blank)
            rows.push_back(r);
    }
    table.rows = ExportRows(grid, std::move(rows));
    return table;
}

// Builds the row afresh on each call and does not check `i`, which must be below the number of
// rows kept.
std::vector<ExportCell> ExportRows::operator[](std::size_t i) const
{
    std::vector<ExportCell> cells;
    cells.reserve(kExportColumns);
    for (int c = 0; c < kExportColumns; ++c)
        cells.push_back(exportCell(*m_grid, m_gridRows[i], c));
    return cells;
}

std::string csvField(std::string_view text)
{
    // Blanks at either end are quoted as well, since some readers trim them from a bare field.
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string exportCsv(const ExportTable& table)
{
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
    std::string out = "\xEF\xBB\xBF";
    // `textOf` lets the headings, which are plain strings, and the cells share the same
    // separators, quoting and line ends.
    auto addRow = [&out](const auto& cells, auto textOf) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += ',';
            out += csvField(textOf(cells[i]));
        }
        out += "\r\n";
    };
    addRow(table.headings, [](const std::string& s) -> const std::string& { return s; });
    for (const std::vector<ExportCell> row : table.rows)
        addRow(row, [](const ExportCell& c) -> const std::string& { return c.text; });
    return out;
}

} // namespace horavia
