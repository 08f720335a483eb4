// The report printout and the printed summary through the real renderer into PDF, read
// back with pdftotext: pages, headings, rows and figures as a reader sees them.

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <limits>

#include "entries.h"
#include "records/forms/printrenderer.h"
#include "records/itemtext.h"
#include "reports/reportprint.h"
#include "pdftext.h"
#include "tempdir.h"

using namespace horavia;

namespace {

// The text carries a form feed after each page, so the split leaves one empty piece at the end
// that is no page. Callers compare the size of the list with the page count they expect.
QStringList pdfPages(const QString& pdf)
{
    // With -layout, what stands side by side on the paper stays on one line of text, so a whole
    // row can be compared as one string.
    QStringList pages = test::pdfText(pdf, {QStringLiteral("-layout")}).split(QLatin1Char('\f'));
    // One piece at most is dropped, so a blank page at the end of a printout still counts:
    // "one\f\f" splits into three pieces and leaves two pages.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Lines with runs of blanks made single. Figures are compared as pdftotext reads them, so
// one drawn in pieces ("- 12. 50") does not pass for a number.
QStringList nonEmptyLines(const QString& page)
{
    // Indexes into the result count printed lines, not layout lines: in the report 0 is the title,
    // 1 the selection, 2 the column headings and 3 the first row. A form feed is white space to
    // trimmed(), so text that was not split into pages leaves no stray line for it.
    QStringList out;
    for (const QString& line : page.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            out << line.simplified();
    return out;
}

// The words of a PDF as pdftotext reads them in reading order, as a copy from a viewer
// would give them.
QStringList pdfWords(const QString& pdf)
{
    // A figure drawn in pieces comes out as several words, for example "165." and "00", and
    // neither equals "165.00".
    return test::pdfText(pdf, {}).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A report as RunOnScreenReport leaves it: the entries, then the totals row.
ReportGrid gridOf(const std::vector<EntryRecord>& entries, const std::string& hoursTotal,
                  const std::string& chargeTotal)
{
    ReportGrid grid;
    grid.beginReport();
    // Rows count from 1. After the loop row holds the number of entries, so the totals go to row +
    // 1: row 3 for two entries.
    int row = 0;
    for (const EntryRecord& e : entries)
        grid.addEntry(e, ++row);
    // The totals are texts from the caller, not sums of the entries, so a test can print figures
    // that no set of rows would add up to.
    grid.setCell(row + 1, kCategoryColumn, "Totals");
    grid.setCell(row + 1, kHoursColumn, hoursTotal);
    grid.setCell(row + 1, kChargeColumn, chargeTotal);
    return grid;
}

// PDFs go to HORAVIA_PDF_DIR when it is set, to look at them; otherwise to a temporary folder.
QString pdfPath(const test::TempDir& dir, const char* name)
{
    // In a kept folder a name used twice is one file, so the tests that run once per paper size
    // put the data tag in the name.
    const QString keep = qEnvironmentVariable("HORAVIA_PDF_DIR");
    const QString folder = keep.isEmpty() ? QString::fromStdString(dir.path().string()) : keep;
    return QDir(folder).filePath(QString::fromLatin1(name));
}

} // namespace

class ReportPdfTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase passes over all the tests of the class, so a machine without
        // pdftotext reports a skip and not a row of failures.
        if (test::pdftotextProgram().isEmpty())
            QSKIP("pdftotext is not installed");
    }

    // Sixty entries split into 56 and 4, which covers a full page, the break, and a totals row
    // that follows data rows on the second page.
    void reportPagesHeadingsAndFigures()
    {
        test::TempDir dir;
        ReportGrid grid;
        grid.beginReport();
        for (int i = 1; i <= 60; ++i) {
            test::Line line;
            // The remainder keeps the day between 1 and 28: entry 28 gets 20050128 and entry 29
            // starts again at 20050101. The number is year first, while the printed date is day
            // first, 01012005.
            line.date = 20050100 + 1 + (i - 1) % 28;
            line.employee = "Murphy, J";
            line.client = "Acme Holdings Ltd";
            line.comment = "Row " + std::to_string(i);
            // The odd first row gives a figure with a fraction. With 59 more rows of one hour the
            // total is 71.50.
            line.hours = i == 1 ? 12.5 : 1.0;
            line.rate = 45;
            // The charge starts as hours times rate, 12.5 x 45 = 562.50 for the first row. Row 2
            // is overwritten afterwards, so its -250.00 shows that the printout takes the stored
            // charge and does not work it out again.
            EntryRecord e = test::entryOf(line);
            if (i == 2)
                e.Charge = Currency::fromWhole(-250);
            grid.addEntry(e, i);
        }
        grid.setCell(61, kCategoryColumn, "Totals");
        grid.setCell(61, kHoursColumn, "71.50");
        grid.setCell(61, kChargeColumn, "2405.00");
        ReportSelection sel;
        // Only the employee is chosen. The other three fields then print ALL, and the dates left
        // empty print as 01011999 and 31122050.
        sel.employee = ChooserChoice{ItemText("Murphy, J", 4), true};
        const QString pdf = pdfPath(dir, "report.pdf");
        QVERIFY(printToPdf(reportPrintout(sel, grid), pdf).printed);

        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        const QStringList first = nonEmptyLines(pages[0]);
        QCOMPARE(first[0], QStringLiteral("HORAVIA REPORT"));
        QVERIFY2(first[1].startsWith(QStringLiteral("Client ALL Employee Murphy, J Category ALL Job ALL From "
                                                    "01011999 To 31122050")),
                 qPrintable(first[1]));
        QVERIFY(first[1].endsWith(QStringLiteral("Page 1")));
        QCOMPARE(first[2], QStringLiteral("Date Employee Client Category Job Name Comment Hrs Rate Charge"));
        // Three heading lines and 56 rows fill the first page.
        QCOMPARE(first.size(), 3 + 56);
        QCOMPARE(first[3], QStringLiteral("01012005 Murphy, J Acme Holdings Ltd Audit N/A Row 1 12.50 45.00 562.50"));
        QCOMPARE(first[4], QStringLiteral("02012005 Murphy, J Acme Holdings Ltd Audit N/A Row 2 1.00 45.00 -250.00"));
        QVERIFY(first.last().contains(QStringLiteral("Row 56 ")));

        const QStringList second = nonEmptyLines(pages[1]);
        QVERIFY(second[1].endsWith(QStringLiteral("Page 2")));
        // The heading is repeated in full, then come rows 57 to 60 and the totals row.
        QCOMPARE(second.size(), 3 + 4 + 1);
        QVERIFY(second[3].contains(QStringLiteral("Row 57 ")));
        QCOMPARE(second.last(), QStringLiteral("Totals 71.50 2405.00"));
    }

    // The layout is fixed in twips for A4; a Letter page is narrower. Only what lies on the
    // paper is read back (pdftotext's crop box is the page at 72 dpi), so a Charge column
    // or page number beyond the paper's edge is missing here.
    void everyColumnAndThePageNumberFitOnLetterAndA4_data()
    {
        // The sizes are in points, 72 to the inch: Letter is 11 by 8.5 inches, so 792 by 612, and
        // A4 is 297 by 210 mm, rounded to 842 by 595. They must match the page size in the same
        // row, since they become the crop box.
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QSizeF>("points"); // landscape
        QTest::newRow("Letter") << int(QPageSize::Letter) << QSizeF(792, 612);
        QTest::newRow("A4") << int(QPageSize::A4) << QSizeF(842, 595);
    }
    void everyColumnAndThePageNumberFitOnLetterAndA4()
    {
        QFETCH(int, pageSize);
        QFETCH(QSizeF, points);
        test::TempDir dir;
        ReportGrid grid;
        grid.beginReport();
        // Exactly one full page of rows, so the totals row moves to a second page and both the
        // page number and the Charge column are checked on two pages.
        for (int i = 1; i <= 56; ++i) {
            test::Line line;
            line.date = 20050101;
            line.employee = "Murphy, J";
            line.client = "Acme Holdings Ltd";
            line.comment = "Row " + std::to_string(i);
            line.hours = 12.5;
            line.rate = 45;
            EntryRecord e = test::entryOf(line);
            // A wide charge, set in place of hours times rate, takes the column to a realistic
            // width. The totals below agree with the rows: 56 x 12.5 = 700.00 and 56 x 98765 =
            // 5530840.00.
            e.Charge = Currency::fromWhole(98765);
            grid.addEntry(e, i);
        }
        grid.setCell(57, kCategoryColumn, "Totals");
        grid.setCell(57, kHoursColumn, "700.00");
        grid.setCell(57, kChargeColumn, "5530840.00");
        ReportSelection sel;
        const QString name = QStringLiteral("report-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()));
        const QString pdf = pdfPath(dir, qPrintable(name));
        QVERIFY(printToPdf(reportPrintout(sel, grid), pdf, QPageSize(QPageSize::PageSizeId(pageSize))).printed);

        // At 72 dpi one pixel is one point, so -W and -H can take the page size as it is. The box
        // starts at the top left corner of the sheet.
        const QStringList crop{QStringLiteral("-layout"), QStringLiteral("-r"), QStringLiteral("72"),
                               QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
                               QStringLiteral("-W"), QString::number(points.width()), QStringLiteral("-H"),
                               QString::number(points.height())};
        // pdfPages has no way to pass the crop options, so its split and the removal of the empty
        // last piece are repeated here.
        QStringList pages = test::pdfText(pdf, crop).split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        QCOMPARE(pages.size(), 2);
        const QStringList first = nonEmptyLines(pages[0]);
        QVERIFY2(first[1].endsWith(QStringLiteral("Page 1")), qPrintable(first[1]));
        QCOMPARE(first[2], QStringLiteral("Date Employee Client Category Job Name Comment Hrs Rate Charge"));
        // Comparing the end of the line matters: a charge cut by the paper's edge would lose its
        // last digits or be absent, and the line would end differently.
        QVERIFY2(first[3].endsWith(QStringLiteral("Row 1 12.50 45.00 98765.00")), qPrintable(first[3]));
        QVERIFY2(first.last().endsWith(QStringLiteral("Row 56 12.50 45.00 98765.00")), qPrintable(first.last()));
        const QStringList second = nonEmptyLines(pages[1]);
        QVERIFY2(second[1].endsWith(QStringLiteral("Page 2")), qPrintable(second[1]));
        QCOMPARE(second.last(), QStringLiteral("Totals 700.00 5530840.00"));
    }

    // Amounts read, and copy, as whole numbers: "165.00", not "165. 00".
    void amountsReadAsWholeNumbers()
    {
        test::TempDir dir;
        test::Line paid;
        // 3.3 x 50 = 165.00, and with the invoice of -1200.00 the total is -1035.00.
        paid.hours = 3.3;
        paid.rate = 50;
        EntryRecord invoice = test::entryOf(test::Line{});
        invoice.Comment = test::padded("Invoice", kNameWidth);
        // Zero hours and rate have to print as "0.00" and not as blanks.
        invoice.Hours = Currency{};
        invoice.Rate = Currency{};
        invoice.Charge = Currency::fromWhole(-1200);
        const QString pdf = pdfPath(dir, "amounts.pdf");
        QVERIFY(printToPdf(
                    reportPrintout(ReportSelection{}, gridOf({test::entryOf(paid), invoice}, "3.30", "-1035.00")), pdf)
                    .printed);

        // The loop over all words works for the report because none of its headings holds a lone
        // dash. The summary's title, "HORAVIA REPORT - Alpha Totals", would fail it.
        const QStringList words = pdfWords(pdf);
        for (const char* figure : {"3.30", "50.00", "165.00", "0.00", "-1200.00", "-1035.00"})
            QVERIFY2(words.contains(QLatin1String(figure)), figure);
        // Nothing of a figure stands on its own: no lone point, minus or pair of decimals.
        for (const QString& w : words)
            QVERIFY2(w != QStringLiteral("-") && w != QStringLiteral(".") && !w.startsWith(QLatin1Char('.')),
                     qPrintable(words.join(u' ')));
    }

    // The largest total the program shows, either sign, prints whole on A4 and Letter, in
    // the totals row and in a data row beside a rate, and in the printed summary.
    void largestSumsPrintWhole_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QSizeF>("points"); // landscape
        QTest::newRow("Letter") << int(QPageSize::Letter) << QSizeF(792, 612);
        QTest::newRow("A4") << int(QPageSize::A4) << QSizeF(842, 595);
    }
    void largestSumsPrintWhole()
    {
        QFETCH(int, pageSize);
        QFETCH(QSizeF, points);
        // The raw value counts ten-thousandths, so the largest, 9223372036854775807, is
        // 922337203685477.5807 and shows as 922337203685477.58. The smallest differs only in its
        // last raw digit and its sign.
        const std::string top = amountText(Currency::fromRaw(std::numeric_limits<std::int64_t>::max()));
        const std::string bottom = amountText(Currency::fromRaw(std::numeric_limits<std::int64_t>::min()));
        QCOMPARE(QString::fromStdString(bottom), QStringLiteral("-922337203685477.58"));
        test::TempDir dir;
        EntryRecord big = test::entryOf(test::Line{});
        big.Rate = Currency::fromWhole(45);
        // Set as a raw value because no hours and rate are meant to produce it. The rate of 45
        // stays beside it, so a charge that ran into the next column would spoil the row's text.
        big.Charge = Currency::fromRaw(std::numeric_limits<std::int64_t>::min());
        const QString name = QStringLiteral("largest-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()));
        const QString pdf = pdfPath(dir, qPrintable(name));
        QVERIFY(printToPdf(reportPrintout(ReportSelection{}, gridOf({big}, top, bottom)), pdf,
                           QPageSize(QPageSize::PageSizeId(pageSize)))
                    .printed);
        // Only what lies on the paper.
        const auto crop = [](QSizeF page) {
            return QStringList{QStringLiteral("-layout"), QStringLiteral("-r"),          QStringLiteral("72"),
                               QStringLiteral("-x"),      QStringLiteral("0"),           QStringLiteral("-y"),
                               QStringLiteral("0"),       QStringLiteral("-W"),          QString::number(page.width()),
                               QStringLiteral("-H"),      QString::number(page.height())};
        };
        // The report has one entry and fits one page, so the last line is the totals row and the
        // one before it is the data row.
        const QStringList lines = nonEmptyLines(test::pdfText(pdf, crop(points)));
        QVERIFY2(lines.last() ==
                     QStringLiteral("Totals %1 %2").arg(QString::fromStdString(top), QString::fromStdString(bottom)),
                 qPrintable(lines.last()));
        // The blank before 1.00 keeps a longer figure such as "11.00" from matching.
        QVERIFY2(lines[lines.size() - 2].endsWith(QStringLiteral(" 1.00 45.00 ") + QString::fromStdString(bottom)),
                 qPrintable(lines[lines.size() - 2]));

        const QString summaryPdf = pdfPath(dir, qPrintable(QStringLiteral("summary-") + name));
        // The total line holds the two extremes the other way round from the client line, so the
        // hours and charge columns each print both signs.
        const Currency most = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
        const Currency least = Currency::fromRaw(std::numeric_limits<std::int64_t>::min());
        QVERIFY(printToPdf(alphaSummaryPrintout(ReportSelection{}, {{ItemText("Acme", 1), most, least}},
                                                SummaryPrintLine{"Totals", least, most}),
                           summaryPdf, QPageSize(QPageSize::PageSizeId(pageSize)))
                    .printed);
        // The summary is printed upright, so width and height of the landscape size change places:
        // 792 by 612 becomes 612 by 792.
        const QStringList summary = nonEmptyLines(test::pdfText(summaryPdf, crop(points.transposed())));
        QCOMPARE(summary.mid(summary.size() - 2),
                 (QStringList{
                     QStringLiteral("Acme %1 %2").arg(QString::fromStdString(top), QString::fromStdString(bottom)),
                     QStringLiteral("Totals %1 %2").arg(QString::fromStdString(bottom), QString::fromStdString(top))}));
    }

    // Seventy-two clients are one more than the first page holds, so the last client and the
    // totals fall on page two.
    void summaryPagesAndTotals()
    {
        test::TempDir dir;
        std::vector<SummaryPrintLine> lines;
        for (int i = 1; i <= 72; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Client %03d", i);
            lines.push_back({ItemText(name, i), Currency::fromWhole(i), Currency::fromWhole(45 * i)});
        }
        ReportSelection sel;
        sel.category = ChooserChoice{ItemText("Audit", 2), true};
        sel.fromText = "01012005";
        sel.toText = "31122005";
        const QString pdf = pdfPath(dir, "summary.pdf");
        // The totals agree with the lines: 1 to 72 add up to 72 x 73 / 2 = 2628, and 45 times that
        // is 118260.
        QVERIFY(printToPdf(
                    alphaSummaryPrintout(
                        sel, lines, SummaryPrintLine{"Totals", Currency::fromWhole(2628), Currency::fromWhole(118260)}),
                    pdf)
                    .printed);
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        const QStringList first = nonEmptyLines(pages[0]);
        QCOMPARE(first[0], QStringLiteral("HORAVIA REPORT - Alpha Totals"));
        // The client is not named here, unlike in the report's selection line, since the summary
        // lists clients itself.
        QCOMPARE(first[1], QStringLiteral("Employee ALL Category Audit From 01012005 To 31122005"));
        QCOMPARE(first.size(), 2 + 71);
        QCOMPARE(first[2], QStringLiteral("Client 001 1.00 45.00"));
        QCOMPARE(first.last(), QStringLiteral("Client 071 71.00 3195.00"));
        const QStringList second = nonEmptyLines(pages[1]);
        // The whole page is compared, which also proves that the summary does not repeat its
        // heading.
        QCOMPARE(second,
                 (QStringList{QStringLiteral("Client 072 72.00 3240.00"), QStringLiteral("Totals 2628.00 118260.00")}));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc file has to be
// included after it.
QTEST_MAIN(ReportPdfTest)
#include "reportpdf_test.moc"
