// Test helper: an On Screen report of a small entry file (accented names, job texts with
// leading zeros and blanks, an invoice, a marked line listed because marked lines are shown,
// a day the calendar lacks) exported as sample.xlsx and sample.csv, with expected.tsv: what
// each exported cell must read back as, and the On Screen totals. exportreadback.py reads the
// files back with a real spreadsheet program. The files go into a folder "Exporté" of <dir>,
// so a name outside ASCII is on the way too.
//   export_sample <dir>
#include <cstdio>
#include <fstream>
#include <string>

#include "entries.h"
#include "records/text.h"
#include "reports/reportexport.h"
#include "reports/reportexportfile.h"
#include "reports/reportrun.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

fs::path utf8Path(const std::string& s)
{
    return fs::path(std::u8string(s.begin(), s.end()));
}

test::Line line(int date, const char* employee, const char* client, const char* job, const char* comment, double hours,
                double rate)
{
    test::Line l;
    l.date = date;
    l.employee = employee;
    l.client = client;
    l.category = "Beratung";
    l.job = job;
    l.comment = comment;
    l.hours = hours;
    l.rate = rate;
    return l;
}

std::string expectedCell(const ExportCell& c)
{
    char buffer[64];
    switch (c.kind) {
    case ExportCell::Kind::Blank:
        return "B:";
    case ExportCell::Kind::Text:
        return "T:" + c.text;
    case ExportCell::Kind::Figure:
        return "N:" + c.text;
    case ExportCell::Kind::Date:
        std::snprintf(buffer, sizeof buffer, "D:%04d-%02d-%02d:", c.year, c.month, c.day);
        return buffer + c.dateFormat + ":" + c.text;
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_sample <dir>\n");
        return 2;
    }
    const fs::path folder = utf8Path(argv[1]) / utf8Path("Exporté");
    fs::create_directories(folder);
    const fs::path entries = folder / "time01.hvt";
    std::vector<test::Line> lines = {
        line(20050131, "Zoë Brennan", "Müller & Söhne GmbH", "0815", "Prüfung, \"Q1\"", 7.5, 120),
        line(20050201, "José Ñúñez", "Café €uro", "  007", "Beratung", 2.25, 80),
        line(20050215, "Zoë Brennan", "Müller & Söhne GmbH", " N/A", "Invoice", 0, 0),
        line(20050301, "José Ñúñez", "Café €uro", "0042", "marked earlier", 1, 50),
        line(20040431, "Zoë Brennan", "Café €uro", "0815", "31 April", 0.5, 120),
    };
    lines[3].marked = 1;
    test::writeEntries(entries, lines);
    {
        // The invoice: a charge of its own, negative.
        std::vector<EntryRecord> all;
        for (const test::Line& l : lines)
            all.push_back(test::entryOf(l));
        all[2].Charge = Currency::fromWhole(-1200);
        fs::remove(entries);
        TypedRecordFile<EntryRecord> f;
        f.open(entries);
        for (const EntryRecord& e : all)
            f.append(e);
    }

    ReportSelection selection;
    selection.fromText = "01011990";
    selection.showMarkedItems = true;
    ReportGrid grid;
    const ReportRunResult run = RunOnScreenReport(entries, selection, grid);
    if (!run.completed() || run.totals.listed != 5) {
        std::fprintf(stderr, "the report listed %lld lines: %s\n", static_cast<long long>(run.totals.listed),
                     run.error.c_str());
        return 1;
    }
    const ExportTable table = reportExportTable(grid, selection);
    for (const char* name : {"sample.xlsx", "sample.csv"}) {
        const ExportResult saved = saveReportExport(table, folder / name);
        if (!saved.ok) {
            std::fprintf(stderr, "%s: %s\n", name, saved.reason.c_str());
            return 1;
        }
    }

    std::ofstream out(folder / "expected.tsv", std::ios::binary);
    out << "sheet\t" << table.sheetName << "\n";
    out << "selection\t" << table.selectionLine << "\n";
    out << "heading";
    for (const std::string& h : table.headings)
        out << "\t" << h;
    out << "\n";
    for (const std::vector<ExportCell> row : table.rows) {
        out << "row";
        for (const ExportCell& c : row)
            out << "\t" << expectedCell(c);
        out << "\n";
    }
    // What the On Screen report itself shows in its totals row.
    const int totalsRow = grid.rowCount() - 1;
    out << "totals\t" << trimSpaces(grid.cellText(totalsRow, kHoursColumn)) << "\t"
        << trimSpaces(grid.cellText(totalsRow, kChargeColumn)) << "\n";
    return out.good() ? 0 : 1;
}
