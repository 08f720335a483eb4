// A report copied from the Reports window and read back by LibreOffice Calc itself: the
// clipboard's HTML goes through Calc's HTML import (the filter a paste uses), is saved as
// xlsx, and the cells' types are read with openpyxl. Needs soffice and /usr/bin/python3 with
// openpyxl; without them the test is not run, except under CI=true, where it fails.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include "entries.h"
#include "fakeshell.h"
#include "reports/forms/reportswindow.h"
#include "tempdir.h"
#include "timesheet/formdriver.h"

using namespace horavia;
using test::ctl;
using test::Line;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Each cell of the first sheet as "A2 d 2026-11-01 dd/mm/yyyy": reference, openpyxl's type,
// value, number format.
constexpr const char* kReadCells = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        v = c.value.date().isoformat() if c.data_type == 'd' else c.value
        print('%s\t%s\t%s\t%s' % (c.coordinate, c.data_type, v, c.number_format))
)";

// Why the test cannot run here, or nothing.
QString missingTools()
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return QStringLiteral("soffice (LibreOffice Calc) is not installed");
    QProcess python;
    python.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QStringLiteral("%1 has no openpyxl").arg(QString::fromLatin1(kPython));
    return {};
}

} // namespace

class ReportCalcTest : public QObject {
    Q_OBJECT

private slots:
    void calcReadsDatesAsDatesAndNumberLikeTextsAsText()
    {
        if (const QString missing = missingTools(); !missing.isEmpty()) {
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(QStringLiteral("Calc is needed here (CI=true): ") + missing));
            QSKIP(qPrintable(QStringLiteral("not run: ") + missing));
        }
        test::TempDir data;
        data.enter();
        test::addNames("clients.dat", {"Acme Ltd"});
        test::addNames("category.dat", {"Audit"});
        test::addNames("jobnames.dat", {"0815"});
        appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
        Line a;
        a.date = 20261101; // 01112026: once pasted as the number 1112026
        a.job = "0815";
        a.jobNo = 1;
        a.comment = "0042";
        a.hours = 7.5;
        Line b = a;
        b.date = 20261231;
        b.comment = "1.10";
        b.hours = 2;
        const auto file = data.path() / "time01.hvt";
        test::writeEntries(file, {a, b});

        test::FakeShell shell;
        shell.programState.SavedDataPath = data.path().string();
        shell.scripted.fileAnswers.push_back(file.string());
        ReportsWindow* w = openReportsWindow(shell);
        ctl<QPushButton>(w, "CmdReport")->click();
        ctl<QPushButton>(w, "Command3")->click();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied && copied->hasHtml());

        const QString dir = QString::fromStdString(data.path().string());
        QFile html(dir + QStringLiteral("/copied.html"));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write(copied->html().toUtf8());
        html.close();
        // A profile of its own, so that runs side by side do not share one.
        QProcess calc;
        calc.setWorkingDirectory(dir);
        calc.start(QStringLiteral("soffice"),
                   {QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/calc-profile"),
                    QStringLiteral("--headless"), QStringLiteral("--infilter=HTML (StarCalc)"),
                    QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), dir,
                    html.fileName()});
        QVERIFY(calc.waitForFinished(300000));
        const QString xlsx = dir + QStringLiteral("/copied.xlsx");
        QVERIFY2(QFileInfo::exists(xlsx), calc.readAllStandardError().constData());

        QProcess python;
        python.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QString::fromLatin1(kReadCells), xlsx});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        QMap<QString, QStringList> cells; // reference -> type, value, format
        for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            if (parts.size() == 4)
                cells.insert(parts[0], parts.mid(1));
        }
        const auto cell = [&cells](const char* ref) { return cells.value(QString::fromLatin1(ref)).mid(0, 2); };
        // Dates are dates, shown day first.
        QCOMPARE(cell("A2"), (QStringList{QStringLiteral("d"), QStringLiteral("2026-11-01")}));
        QCOMPARE(cell("A3"), (QStringList{QStringLiteral("d"), QStringLiteral("2026-12-31")}));
        QVERIFY2(cells.value(QStringLiteral("A2")).value(2).startsWith(QStringLiteral("[$-809]dd/mm/yyyy")),
                 qPrintable(cells.value(QStringLiteral("A2")).join(QLatin1Char(' '))));
        // Texts that look like numbers stay texts; names come without their padding.
        QCOMPARE(cell("E2"), (QStringList{QStringLiteral("s"), QStringLiteral("0815")}));
        QCOMPARE(cell("F2"), (QStringList{QStringLiteral("s"), QStringLiteral("0042")}));
        QCOMPARE(cell("F3"), (QStringList{QStringLiteral("s"), QStringLiteral("1.10")}));
        QCOMPARE(cell("B2"), (QStringList{QStringLiteral("s"), QStringLiteral("Murphy")}));
        QCOMPARE(cell("C2"), (QStringList{QStringLiteral("s"), QStringLiteral("Acme Ltd")}));
        QCOMPARE(cell("J2"), (QStringList{QStringLiteral("s"), QStringLiteral("1")}));
        // Figures are numbers, totals included.
        QCOMPARE(cell("G2"), (QStringList{QStringLiteral("n"), QStringLiteral("7.5")}));
        QCOMPARE(cell("H2"), (QStringList{QStringLiteral("n"), QStringLiteral("50")}));
        QCOMPARE(cell("I2"), (QStringList{QStringLiteral("n"), QStringLiteral("375")}));
        QCOMPARE(cell("D4"), (QStringList{QStringLiteral("s"), QStringLiteral("Totals")}));
        QCOMPARE(cell("G4"), (QStringList{QStringLiteral("n"), QStringLiteral("9.5")}));
        QCOMPARE(cell("A1"), (QStringList{QStringLiteral("s"), QStringLiteral("Date")}));

        shell.deleteChildren();
    }
};

QTEST_MAIN(ReportCalcTest)
#include "reportcalc_test.moc"
