// The printed lists through the real renderer into a PDF, read back with pdftotext:
// content, order, page breaks, and rates that end in one place.

#include <QRegularExpression>
#include <QtTest>

#include "lists/listlogic.h"
#include "lists/listprint.h"
#include "records/forms/printrenderer.h"
#include "records/itemtext.h"
#include "pdftext.h"
#include "tempdir.h"

using namespace horavia;
using namespace horavia::lists;

namespace {


// Trimming drops the indent that -layout puts before a line, so callers compare text and not its
// position on the page.
QStringList nonEmptyLines(const QString& page)
{
    QStringList out;
    for (const QString& line : page.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

} // namespace

// Qt Test runs the private slots as test functions, initTestCase first. A failed QCOMPARE or
// QVERIFY returns from its slot, which is why sizes are checked before lists are indexed.
class ListPdfTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips the other test functions too, as they cannot read a PDF
        // without the program.
        if (test::pdftotextProgram().isEmpty())
            QSKIP("pdftotext is not installed");
    }

    void clientListPagesAndOrder()
    {
        test::TempDir dir;
        std::vector<std::string> items;
        // Starting at 1001 keeps the names at four digits, so a missing or misplaced line shows up
        // directly in the numbers.
        for (int i = 1; i <= 140; ++i)
            items.push_back(ItemText("Client " + std::to_string(1000 + i), i));
        const QString pdf = QString::fromStdString((dir / "clients.pdf").string());
        QVERIFY(printToPdf(nameListPrintout("CLIENT LIST ", items), pdf).printed);

        QStringList pages = test::pdfText(pdf, {QStringLiteral("-layout")}).split(QLatin1Char('\f'));
        // pdftotext ends a page with a form feed, so the split leaves an empty piece after the
        // last page.
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        // The heading and 140 names make 141 lines. At 70 lines a page that is the heading with 69
        // names, then 70 names, then 1; the heading is not repeated on page two.
        QCOMPARE(pages.size(), 3);
        const QStringList first = nonEmptyLines(pages[0]);
        QCOMPARE(first.size(), 70);
        QCOMPARE(first[0], QStringLiteral("CLIENT LIST"));
        QCOMPARE(first[1], QStringLiteral("Client 1001"));
        QCOMPARE(first[69], QStringLiteral("Client 1069"));
        const QStringList second = nonEmptyLines(pages[1]);
        QCOMPARE(second.size(), 70);
        QCOMPARE(second.front(), QStringLiteral("Client 1070"));
        QCOMPARE(second.back(), QStringLiteral("Client 1139"));
        QCOMPARE(nonEmptyLines(pages[2]), QStringList{QStringLiteral("Client 1140")});
    }

    void employeeRatesEndInOneColumn()
    {
        test::TempDir dir;
        // The rates differ in length and need rounding or padding to two decimals: 1234.5678
        // prints as 1234.57, and 0.75 keeps its leading zero.
        const std::vector<std::string> lines = {
            EmployeePrintLine({"Adams, K", Currency::fromRaw(455000), 2}),
            EmployeePrintLine({"Brady, P", Currency::fromRaw(12345678), 3}),
            EmployeePrintLine({"Murphy, J", Currency::fromRaw(7500), 1}),
        };
        const QString pdf = QString::fromStdString((dir / "employees.pdf").string());
        QVERIFY(printToPdf(employeeListPrintout(lines), pdf).printed);

        const QStringList text = nonEmptyLines(test::pdfText(pdf, {QStringLiteral("-layout")}));
        QCOMPARE(text.size(), 5);
        QCOMPARE(text[0], QStringLiteral("EMPLOYEE LIST"));
        QVERIFY(text[1].startsWith(QStringLiteral("Employee")) && text[1].endsWith(QStringLiteral("Rate")));
        QVERIFY(text[2].startsWith(QStringLiteral("Adams, K")) && text[2].endsWith(QStringLiteral(" 45.50")));
        QVERIFY(text[3].startsWith(QStringLiteral("Brady, P")) && text[3].endsWith(QStringLiteral(" 1234.57")));
        QVERIFY(text[4].startsWith(QStringLiteral("Murphy, J")) && text[4].endsWith(QStringLiteral(" 0.75")));

        // Word boxes: every rate ends at the same x, a little right of where "Rate" begins.
        const QString boxes = test::pdfText(pdf, {QStringLiteral("-bbox")});
        // Captures the left edge, the right edge and the text of a word box.
        const QRegularExpression word(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]+)<"));
        QList<double> rateEnds;
        double rateStart = -1;
        for (auto it = word.globalMatch(boxes); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(3) == QStringLiteral("Rate"))
                rateStart = m.captured(1).toDouble();
            // Exactly two decimals are required, so other words on the page are not taken for
            // rates.
            if (QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d$")).match(m.captured(3)).hasMatch())
                rateEnds << m.captured(2).toDouble();
        }
        QCOMPARE(rateEnds.size(), 3);
        // The starting value of -1 would still be here if the Rate heading had not been found.
        QVERIFY(rateStart > 0);
        for (double end : rateEnds) {
            QVERIFY2(std::abs(end - rateEnds[0]) < 0.5, "rates are not right-aligned");
            QVERIFY(end > rateStart);
        }
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included below, after the full
// class definition.
QTEST_MAIN(ListPdfTest)
#include "listpdf_test.moc"
