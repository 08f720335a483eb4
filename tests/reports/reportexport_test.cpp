// The report as a spreadsheet table (cell types from the shown texts), as CSV text, and as
// files: written whole under the chosen name or not at all.

#include <gtest/gtest.h>

#include <fstream>

#include "entries.h"
#include "records/itemtext.h"
#include "records/text.h"
#include "reports/reportexport.h"
#include "reports/reportexportfile.h"
#include "reports/reportrun.h"
#include "tempdir.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace horavia;
namespace fs = std::filesystem;
using Kind = ExportCell::Kind;

namespace {

// The category is no parameter: it stays at the default of test::Line, which the CSV test below
// sees as Audit. The charge is not given either; the report works it out as hours times rate.
test::Line line(int date, const char* employee, const char* client, const char* job, const char* comment, double hours,
                double rate)
{
    test::Line l;
    l.date = date;
    l.employee = employee;
    l.client = client;
    l.job = job;
    l.comment = comment;
    l.hours = hours;
    l.rate = rate;
    return l;
}

// Binary mode matters here because whole files are compared with exportCsv(), CRLF included.
std::string fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sorted, since a directory iterator promises no order. Subfolders are listed as well as files, so
// a comparison with the full list also catches a temporary file left behind.
std::vector<std::string> folderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A report of an entry file written through the record layer, so the names pass through
// their stored Windows-1252 form as they do in the program.
struct StoredReport {
    // Declared first and therefore destroyed last: the entry file outlasts the grid and the result
    // read from it.
    test::TempDir dir;
    ReportGrid grid;
    ReportSelection selection;
    ReportRunResult run;

    // The report runs inside the constructor, so a test finds the grid already filled. A test that
    // depends on a finished run has to check run.completed() itself.
    explicit StoredReport(const std::vector<test::Line>& lines, bool showMarked = false)
    {
        const fs::path file = dir.path() / "time01.hvt";
        test::writeEntries(file, lines);
        selection.showMarkedItems = showMarked;
        run = RunOnScreenReport(file, selection, grid);
    }
};

} // namespace

// The column decides how a text is read: 7.50 under Hours is a figure, while 1.10 under Comment
// stays text. A date must exist in the calendar, so 29 February passes for 2004 and becomes text
// for 2005. Text columns lose their trailing padding but keep leading spaces, as "  007" shows;
// figures lose both.
TEST(ExportCells, TypedFromTheShownTextByColumn)
{
    ReportGrid grid;
    // Row 0 is the heading row, which leaves row 1 for the cell under test.
    grid.setRowCount(2);
    struct Case {
        int column;
        const char* shown;
        Kind kind;
        const char* text;
    } cases[] = {
        {kDateColumn, "31012005", Kind::Date, "31012005"},
        {kDateColumn, "31/01/2005", Kind::Date, "31/01/2005"},
        {kDateColumn, "31042004", Kind::Text, "31042004"}, // the date boxes let 31 April through
        {kDateColumn, "29022004", Kind::Date, "29022004"},
        {kDateColumn, "29022005", Kind::Text, "29022005"},
        {kHoursColumn, "7.50", Kind::Figure, "7.50"},
        {kChargeColumn, "-1200.00", Kind::Figure, "-1200.00"},
        {kRateColumn, "   45.00", Kind::Figure, "45.00"},
        {kChargeColumn, "n/a", Kind::Text, "n/a"},
        {kJobColumn, "0815                          ", Kind::Text, "0815"},
        {kJobColumn, "  007", Kind::Text, "  007"},
        {kCommentColumn, "1.10", Kind::Text, "1.10"},
        {kEmployeeColumn, "                              ", Kind::Blank, ""},
        {kCategoryColumn, "", Kind::Blank, ""},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same row, so the cells checked after the loop are set again
        // first.
        grid.setCell(1, c.column, c.shown);
        const ExportCell cell = exportCell(grid, 1, c.column);
        EXPECT_EQ(cell.kind, c.kind) << c.shown;
        EXPECT_EQ(cell.text, c.text) << c.shown;
    }
    grid.setCell(1, kDateColumn, "31012005");
    const ExportCell date = exportCell(grid, 1, kDateColumn);
    // The three parts are folded into one number: 2005 x 10000 + 1 x 100 + 31 = 20050131. This
    // shows that day and month were not swapped.
    EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, 20050131);
    // The format follows the way the date was written, here without slashes.
    EXPECT_EQ(date.dateFormat, "ddmmyyyy");
    grid.setCell(1, kChargeColumn, "-1200.00");
    EXPECT_EQ(exportCell(grid, 1, kChargeColumn).figure, -1200.0);
}

// The charges are 7.5 x 120 = 900, 0 and 1 x 50 = 50, so the totals row must show 950. The third
// entry only has the word "marked" as its comment; its marked flag is not set, so it is listed and
// counted like the others.
TEST(ExportTable, OnScreenReportRowsNamesAndTotalsAsListed)
{
    StoredReport report({line(20050131, "Zoë Brennan", "Müller & Söhne", "0815", "Prüfung", 7.5, 120),
                         line(20050201, "José Ñúñez", "Café €uro", "  007", "Invoice", 0, 0),
                         line(20050301, "José Ñúñez", "Café €uro", "0042", "marked", 1, 50)});
    ASSERT_TRUE(report.run.completed());
    // Stops here if an entry is missing, because the row numbers used below rest on three listed
    // entries.
    ASSERT_EQ(report.run.totals.listed, 3);

    const ExportTable table = reportExportTable(report.grid, report.selection);
    EXPECT_EQ(table.sheetName, "Report");
    EXPECT_EQ(table.headings, (std::vector<std::string>{"Date", "Employee", "Client", "Category", "Job Name",
                                                        "Comment", "Hours", "Rate", "Charge"}));
    ASSERT_EQ(table.rows.size(), 4u) << "three entries and the totals row; the record numbers stay out";
    const auto& first = table.rows[0];
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[kEmployeeColumn].text, "Zoë Brennan");
    EXPECT_EQ(first[kClientColumn].text, "Müller & Söhne");
    EXPECT_EQ(table.rows[1][kClientColumn].text, "Café €uro");
    EXPECT_EQ(first[kJobColumn].text, "0815");
    EXPECT_EQ(first[kJobColumn].kind, Kind::Text);
    EXPECT_EQ(table.rows[1][kJobColumn].text, "  007");
    EXPECT_EQ(first[kChargeColumn].figure, 900.0);
    const auto& totals = table.rows.back();
    EXPECT_EQ(totals[kCategoryColumn].text, "Totals");
    // Grid rows count from the heading row 0, so three entries fill rows 1 to 3 and the totals
    // stand in row 4. In the table, which has no heading among its rows, the same line is the last
    // one.
    EXPECT_EQ(totals[kHoursColumn].text, trimSpaces(report.grid.cellText(4, kHoursColumn)));
    EXPECT_EQ(totals[kChargeColumn].figure, 950.0);
    EXPECT_EQ(totals[kDateColumn].kind, Kind::Blank);
}

// Of 2 and 3 hours only the first line is unmarked. Hidden, the marked line is missing from both
// the rows and the total, 2.00; shown, it is listed and the total is 5.00.
TEST(ExportTable, MarkedLineLeftOutAsOnScreenUnlessMarkedLinesAreShown)
{
    std::vector<test::Line> lines = {line(20050131, "Murphy", "Acme", "0815", "work", 2, 50),
                                     line(20050201, "Murphy", "Acme", "0815", "earlier", 3, 50)};
    lines[1].marked = 1;
    StoredReport hidden(lines);
    const ExportTable without = reportExportTable(hidden.grid, hidden.selection);
    // One entry and the totals row.
    ASSERT_EQ(without.rows.size(), 2u);
    EXPECT_EQ(without.rows.back()[kHoursColumn].text, "2.00");

    StoredReport shown(lines, true);
    const ExportTable with = reportExportTable(shown.grid, shown.selection);
    ASSERT_EQ(with.rows.size(), 3u);
    EXPECT_EQ(with.rows[1][kCommentColumn].text, "earlier");
    EXPECT_EQ(with.rows.back()[kHoursColumn].text, "5.00");
}

// Only row 1 is filled, so the empty rows after it must not become empty lines in the spreadsheet.
// The zeros count as content: 0.00 is a figure, not a blank.
TEST(ExportTable, BlankRowsAfterAShortReportAreLeftOut)
{
    ReportGrid grid; // ten rows, as a window opens
    grid.setCell(1, kCategoryColumn, "Totals");
    grid.setCell(1, kHoursColumn, "0.00");
    grid.setCell(1, kChargeColumn, "0.00");
    const ExportTable table = reportExportTable(grid, ReportSelection{});
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][kHoursColumn].kind, Kind::Figure);
}

// Builds by hand the grid a summary leaves: a client, hours and charge in each row, then the
// totals. The client cells carry a number behind the name, and the export must drop that number
// without touching digits that belong to the name, as in 0815 Partners.
TEST(ExportTable, SummaryShowsClientNamesAndItsOwnSelectionLine)
{
    ReportGrid grid;
    grid.ClearSortKeys();
    grid.clear();
    grid.setRowCount(4);
    grid.setCell(1, kClientColumn, ItemText("Café €uro", 7));
    grid.setCell(1, kHoursColumn, "4.00");
    grid.setCell(1, kChargeColumn, "80.00");
    grid.setCell(2, kClientColumn, ItemText("0815 Partners", 12));
    grid.setCell(2, kHoursColumn, "1.00");
    grid.setCell(2, kChargeColumn, "-20.00");
    grid.setCell(3, kCategoryColumn, "Totals");
    grid.setCell(3, kHoursColumn, "5.00");
    grid.setCell(3, kChargeColumn, "60.00");
    ReportSelection s;
    s.employee.item = ItemText("Murphy", 2);
    s.invoicesOnly = true; // the summaries do not consult the invoice boxes
    // Checked first because the sheet name and the selection line depend on it. A newly made grid
    // is not taken for a summary, as the next test shows.
    ASSERT_TRUE(gridHoldsSummary(grid));
    const ExportTable table = reportExportTable(grid, s);
    EXPECT_EQ(table.sheetName, "Alpha Summary");
    // The line has no Client part, unlike that of the on-screen report, and no word about invoices
    // although invoicesOnly is set. The two dates are the defaults of an untouched selection.
    EXPECT_EQ(table.selectionLine, "Alpha Summary   Employee: Murphy   Category: ALL   Job Name: ALL   From: 01011999"
                                   "   To: 31122050");
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0][kClientColumn].text, "Café €uro");
    EXPECT_EQ(table.rows[1][kClientColumn].text, "0815 Partners");
    EXPECT_EQ(table.rows[1][kChargeColumn].figure, -20.0);
}

// Choices left alone read ALL, and the end date keeps its default. Ignore Invoices is added at the
// end because this grid holds an on-screen report; a summary would leave it out.
TEST(ExportTable, OnScreenSelectionLineNamesEveryChoice)
{
    ReportGrid grid;
    ReportSelection s;
    s.client.item = ItemText("Müller & Söhne", 3);
    s.job.item = ItemText("0815", 1);
    s.fromText = "01012005";
    s.ignoreInvoices = true;
    EXPECT_FALSE(gridHoldsSummary(grid));
    EXPECT_EQ(reportExportTable(grid, s).selectionLine,
              "Report   Client: Müller & Söhne   Employee: ALL   Category: ALL   Job Name: 0815   From: 01012005"
              "   To: 31122050   Ignore Invoices");
}

// A comma, a quote or a line break puts the field in quotes, and a quote inside is doubled. A
// leading space does so too, which protects "  007". A plain 0815, accented letters and an empty
// text are written as they are.
TEST(ExportCsv, FieldsQuotedAsRfc4180Says)
{
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"plain", "plain"},
        {"Murphy, J", "\"Murphy, J\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"  007", "\"  007\""},
        {"0815", "0815"},
        {"Café €uro", "Café €uro"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

// Compares the whole text, so the order of columns, the row ends and the last CRLF are all fixed.
// The charge is 7.5 x 45 = 337.50. A zero is written as 0.00, whereas the blank rate in the totals
// row leaves an empty field between two commas.
TEST(ExportCsv, ByteOrderMarkHeadingRowsAndCrlf)
{
    StoredReport report({line(20050131, "Murphy, J", "Café €uro", "0815", "say \"hi\"", 7.5, 45),
                         line(20050201, "Walsh", "Café €uro", " N/A", "Invoice", 0, 0)});
    const std::string csv = exportCsv(reportExportTable(report.grid, report.selection));
    // The literal breaks off after the byte order mark so that the D of Date is not swallowed as a
    // further hex digit of \xBF.
    EXPECT_EQ(csv, "\xEF\xBB\xBF"
                   "Date,Employee,Client,Category,Job Name,Comment,Hours,Rate,Charge\r\n"
                   "31012005,\"Murphy, J\",Café €uro,Audit,0815,\"say \"\"hi\"\"\",7.50,45.00,337.50\r\n"
                   "01022005,Walsh,Café €uro,Audit,\" N/A\",Invoice,0.00,0.00,0.00\r\n"
                   ",,,Totals,,,7.50,,337.50\r\n");
}

// The case of the ending does not matter, and a name without an ending gets a workbook.
TEST(ExportFile, FormatFollowsTheName)
{
    EXPECT_EQ(exportFormatOf("a/report.csv"), ExportFormat::Csv);
    EXPECT_EQ(exportFormatOf("a/REPORT.CSV"), ExportFormat::Csv);
    EXPECT_EQ(exportFormatOf("a/report.xlsx"), ExportFormat::Workbook);
    EXPECT_EQ(exportFormatOf("a/report"), ExportFormat::Workbook);
}

TEST(ExportFile, WritesBothFormatsAndReplacesAnEarlierFileWhole)
{
    StoredReport report({line(20050131, "Murphy", "Acme", "0815", "work", 7.5, 45)});
    const ExportTable table = reportExportTable(report.grid, report.selection);
    test::TempDir out;
    const fs::path csv = out.path() / "report.csv";
    const fs::path book = out.path() / "report.xlsx";
    {
        std::ofstream old(csv, std::ios::binary);
        old << std::string(100000, 'x'); // longer than the new file: nothing of it may stay
    }
    ASSERT_TRUE(saveReportExport(table, csv).ok);
    // Equality over the whole file shows that the 100000 old bytes were replaced, not overwritten
    // from the start.
    EXPECT_EQ(fileBytes(csv), exportCsv(table));
    const ExportResult saved = saveReportExport(table, book);
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(fileBytes(book).substr(0, 2), "PK") << "a zip archive, as every workbook is";
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"report.csv", "report.xlsx"}))
        << "no temporary file stays";
}

// The save fails at three different points: the folder is missing, the name is taken by a folder,
// and the workbook writer rejects the table. Each time there must be a reason, and what stood
// under the chosen name must stay.
TEST(ExportFile, AFailureNamesTheReasonAndLeavesTheChosenNameAsItWas)
{
    StoredReport report({line(20050131, "Murphy", "Acme", "0815", "work", 7.5, 45)});
    ExportTable table = reportExportTable(report.grid, report.selection);
    test::TempDir out;

    // A folder that is not there: nothing can be written.
    const ExportResult missing = saveReportExport(table, out.path() / "gone" / "report.xlsx");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.reason.empty());
#ifndef _WIN32
    // These are the words POSIX systems use for a missing path; Windows words it differently,
    // hence the condition.
    EXPECT_NE(missing.reason.find("No such file"), std::string::npos) << missing.reason;
#endif

    // A folder in the chosen name's place: written, but it cannot take the name.
    fs::create_directory(out.path() / "taken.csv");
    // With something inside, the folder cannot be removed by a plain delete, and its survival can
    // be checked afterwards.
    fs::create_directory(out.path() / "taken.csv" / "inside");
    const ExportResult taken = saveReportExport(table, out.path() / "taken.csv");
    EXPECT_FALSE(taken.ok);
    EXPECT_FALSE(taken.reason.empty());
    EXPECT_TRUE(fs::is_directory(out.path() / "taken.csv" / "inside"));

    // The workbook writer refusing the table: the earlier file keeps every byte.
    const fs::path book = out.path() / "report.xlsx";
    {
        std::ofstream old(book, std::ios::binary);
        old << "earlier export";
    }
    table.sheetName = "bad[name]"; // a sheet name a workbook cannot hold
    const ExportResult refused = saveReportExport(table, book);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.reason.empty());
    EXPECT_EQ(fileBytes(book), "earlier export");
    // One check for all three failures: the folder "gone" was not created on the way, and neither
    // of the later attempts left a file of its own.
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"report.xlsx", "taken.csv"}))
        << "no temporary file stays";
}

#ifdef _WIN32
// Windows only, because there a file opened without sharing blocks other programs from opening or
// replacing it. The save must fail with a reason the user can act on, and the old export must
// survive.
TEST(ExportFile, AnEarlierExportOpenInASpreadsheetIsNamedAsTheReason)
{
    StoredReport report({line(20050131, "Murphy", "Acme", "0815", "work", 7.5, 45)});
    const ExportTable table = reportExportTable(report.grid, report.selection);
    test::TempDir out;
    const fs::path book = out.path() / "report.xlsx";
    {
        std::ofstream old(book, std::ios::binary);
        old << "earlier export";
    }
    // As a spreadsheet program holds the file it shows.
    HANDLE held = CreateFileW(book.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without a valid handle the file would not be locked, and the save below would be tested
    // under the wrong conditions.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ExportResult result = saveReportExport(table, book);
    // Released before the checks, since the handle shares nothing and fileBytes() could not open
    // the file while it is held.
    CloseHandle(held);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find("open in another program"), std::string::npos) << result.reason;
    EXPECT_EQ(fileBytes(book), "earlier export");
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"report.xlsx"}));
}
#endif

// The employee's name has 26 characters but 30 bytes in UTF-8, because four of its letters take
// two bytes each. The upper limit leaves room for a small margin around the text.
TEST(ExportFile, ColumnsAsWideAsTheirWidestText)
{
    StoredReport report({line(20050131, "Zoë Brennan-Ó Súilleabháin", "Acme", "0815", "work", 7.5, 45)});
    const std::vector<double> widths = exportColumnWidths(reportExportTable(report.grid, report.selection));
    ASSERT_EQ(widths.size(), 9u);
    EXPECT_GE(widths[kEmployeeColumn], 26.0) << "characters, not UTF-8 bytes, count";
    EXPECT_LT(widths[kEmployeeColumn], 32.0);
    EXPECT_GE(widths[kJobColumn], 8.0) << "the heading \"Job Name\" is wider than 0815";
    // A date such as 31012005 takes eight characters, twice the length of its heading.
    EXPECT_GE(widths[kDateColumn], 8.0);
}
