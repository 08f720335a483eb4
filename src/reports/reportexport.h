#pragma once
// What the Reports window lists, as a table for a spreadsheet file: every cell typed from
// the text the grid shows, so a workbook or CSV file reads back as the screen did. Figures
// become numbers, dates real dates, and every other cell stays the text shown ("0815" is a
// job name, not a number).

#include <string>
#include <string_view>
#include <vector>

#include "reportgrid.h"
#include "selection.h"

namespace horavia {

struct ExportCell {
    enum class Kind { Blank, Text, Figure, Date };
    Kind kind = Kind::Blank;
    // As the grid shows it (UTF-8, trailing blanks dropped as on screen); also for figures
    // and dates, which a CSV file carries as shown.
    std::string text;
    double figure = 0; // Figure: the value shown, two decimals
    int year = 0, month = 0, day = 0; // Date
    // Date: the grid's way of writing it, as a spreadsheet number format ("ddmmyyyy").
    std::string dateFormat;
};

// The report columns a file carries: Date to Charge. The record number column is the
// grid's own bookkeeping and stays out.
inline constexpr int kExportColumns = kRecordColumn;

// The rows of a table, typed when asked for: a report of a million lines is written out
// row by row, never held a second time.
class ExportRows {
public:
    ExportRows() = default;
    ExportRows(const ReportGrid& grid, std::vector<int> gridRows) : m_grid(&grid), m_gridRows(std::move(gridRows)) {}

    std::size_t size() const { return m_gridRows.size(); }
    bool empty() const { return m_gridRows.empty(); }
    std::vector<ExportCell> operator[](std::size_t i) const;
    std::vector<ExportCell> back() const { return (*this)[size() - 1]; }

    class Iterator {
    public:
        Iterator(const ExportRows& rows, std::size_t at) : m_rows(&rows), m_at(at) {}
        std::vector<ExportCell> operator*() const { return (*m_rows)[m_at]; }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

    private:
        const ExportRows* m_rows;
        std::size_t m_at;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size()); }

private:
    const ReportGrid* m_grid = nullptr;
    std::vector<int> m_gridRows; // the grid rows exported, in order
};

// The table reads the grid it was made from: use it while the grid stays as it is.
struct ExportTable {
    std::string sheetName;      // "Report" or "Alpha Summary"
    std::string selectionLine;  // the selection the rows were listed under
    std::vector<std::string> headings;
    ExportRows rows; // rows as listed, then the totals row
};

// Rows 1 to the last of the grid in the order shown; blank rows (a grid that kept its rows
// after a report that listed fewer) are left out.
ExportTable reportExportTable(const ReportGrid& grid, const ReportSelection& selection);

// One cell as the grid shows it in `row`, typed for a spreadsheet.
ExportCell exportCell(const ReportGrid& grid, int row, int column);

// The table as CSV: a byte-order mark (so spreadsheets read it as UTF-8), the heading row
// and the rows, fields quoted as RFC 4180 says, CRLF after every row. No selection line: a
// CSV file is one table.
std::string exportCsv(const ExportTable& table);
// One field, quoted when it holds a comma, a quote, a line break or blanks at either end.
std::string csvField(std::string_view text);

// A shown date (ddmmyyyy, or dd/mm/yyyy) as a calendar date; false for anything that is
// not a real day (31 April is accepted by the date boxes, so it can be stored).
bool shownDate(std::string_view text, int& year, int& month, int& day, std::string& format);

// Whether the grid holds an alphabetical summary rather than an On Screen report.
bool gridHoldsSummary(const ReportGrid& grid);

} // namespace horavia
