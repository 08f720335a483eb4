// The Reports window maximised in the real main frame: it keeps its place when the marking
// box is ticked, and its texts stay readable on its fixed blue in a dark style.
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

#include "entries.h"
#include "fixedclock.h"
#include "mainwin/forms/mainwindow.h"
#include "reports/forms/reportswindow.h"
#include "scriptedmodal.h"
#include "tempdir.h"
#include "timesheet/formdriver.h"

using namespace horavia;
using test::ctl;

namespace {

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b)
{
    // Each channel runs from 0 to 1 and is straightened before weighting. Black comes to 0 and
    // white to 1; the window's blue (68, 151, 211) comes to about 0.28.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // is never below 1. Black against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pictures taken at another scaling are named for it.
QString shotSuffix()
{
    // Unset and empty both count as no scaling. A value of 1.5 gives "-scale1.5", so pictures at
    // different scalings do not overwrite each other.
    const QString scale = QString::fromLocal8Bit(qgetenv("QT_SCALE_FACTOR"));
    return scale.isEmpty() ? QString() : QStringLiteral("-scale") + scale;
}

// The light texts (230) are what a control on the fixed blue would inherit if the window did not
// set its own text colours.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 45));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(60, 60, 60));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

} // namespace

// Qt Test runs init and cleanup around each test slot, so every test gets a new data folder, frame
// and Reports window.
class ReportsPlaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_data;
    // The frame is built from this state, the modal and the clock, so all three are declared
    // before it and outlive it.
    ProgramState m_state;
    std::unique_ptr<test::ScriptedModal> m_modal;
    test::FixedClock m_clock;
    std::unique_ptr<MainWindow> m_frame;
    // Not owned here. The prepareReports command sets it, and after cleanup it is stale until the
    // next init opens another window.
    ReportsWindow* m_reports = nullptr;

    // Where each of the window's controls is on the screen.
    QMap<QString, QRect> placesOnScreen() const
    {
        // Global positions are used because a scroll of the MDI area moves the whole window and
        // leaves each control's position in its parent unchanged. Hidden and unnamed widgets are
        // left out.
        QMap<QString, QRect> out;
        for (QWidget* w : m_reports->findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || !w->isVisible())
                continue;
            out.insert(w->objectName(), QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        }
        return out;
    }

private slots:
    void init()
    {
        m_data = std::make_unique<test::TempDir>();
        m_data->enter();
        test::addNames("clients.dat", {"Acme Ltd"});
        test::addNames("category.dat", {"Audit"});
        appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
        const auto file = m_data->path() / "time01.hvt";
        std::vector<test::Line> lines(40);
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i].date = 20260101 + static_cast<int>(i % 28);
        test::writeEntries(file, lines);
        m_modal = std::make_unique<test::ScriptedModal>();
        // Queued before the window opens, since opening it asks for the timesheet file.
        m_modal->fileAnswers.push_back(file.string());
        m_state = ProgramState{};
        m_state.SavedDataPath = m_data->path().string();
        MainCommands commands;
        // m_frame is still empty here. The lambda reads it only when it runs, and that is after
        // the frame has been made and shown.
        commands.prepareReports = [this] { m_reports = openReportsWindow(*m_frame); };
        m_frame = std::make_unique<MainWindow>(m_state, *m_modal, m_clock, commands);
        m_frame->setEndProgram([] {});
        m_frame->showMaximized();
        // The frame is on screen at its full size before the Reports window opens in it, so the
        // places the tests measure are real ones.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        commands.prepareReports();
        QVERIFY(m_reports);
        QTest::qWait(50);
    }

    void cleanup()
    {
        // The frame goes first, then whatever was left to deleteLater, while the modal and the
        // data folder still exist.
        m_frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_modal.reset();
        m_data.reset();
    }

    void tickingTheMarkingBoxKeepsTheWindowInPlace()
    {
        ctl<QPushButton>(m_reports, "CmdReport")->click();
        auto* box = ctl<QCheckBox>(m_reports, "chkTag");
        QVERIFY(box->isVisible());
        QTest::qWait(20);
        const auto before = placesOnScreen();
        // value() gives an empty rectangle for a name that is not in the map, and two of those
        // would compare equal. This makes sure that the places were really collected.
        QVERIFY(before.contains(QStringLiteral("Label3")));
        // Cancel first: the box is unticked again; then OK marks every listed line.
        for (const MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::Ok}) {
            // The first answer is for the question the tick raises, the second for a message after
            // it. Assigning the whole list drops any answer left over from the pass before.
            m_modal->messageAnswers = {answer, MsgAnswer::Ok};
            // Clicks near the left edge, where the tick square is, at half the height of the box.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            QTest::qWait(20);
            const auto after = placesOnScreen();
            for (const char* name : {"Label3", "Combo1", "Label1", "Text1", "Label9", "Grid1", "CmdReport", "CmdExit"})
                QCOMPARE(after.value(QString::fromLatin1(name)), before.value(QString::fromLatin1(name)));
            // A scrolled area would show up here even if the controls had kept their places within
            // the window.
            QCOMPARE(m_frame->area()->verticalScrollBar()->value(), 0);
            QVERIFY(m_reports->rect().contains(QRect(ctl<QLabel>(m_reports, "Label3")->pos(),
                                                     ctl<QLabel>(m_reports, "Label3")->size())));
        }
        QCOMPARE(m_modal->texts().back(), std::string("Completed"));
    }

    void theMarkingBoxStaysInsideTheWindowClearOfTheButtons()
    {
        // The marking box is shown once a report has been listed, so the report has to run before
        // its place means anything.
        ctl<QPushButton>(m_reports, "CmdReport")->click();
        auto* box = ctl<QCheckBox>(m_reports, "chkTag");
        QVERIFY(box->isVisible());
        QVERIFY2(m_reports->rect().contains(box->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(box->x())
                                .arg(box->y())
                                .arg(box->width())
                                .arg(box->height())
                                .arg(m_reports->width())
                                .arg(m_reports->height())));
        for (const char* name : {"Command1", "Command2", "Command3", "CmdExit"})
            QVERIFY2(!box->geometry().intersects(ctl<QWidget>(m_reports, name)->geometry()), name);
    }

    void textsOnTheFixedBlueReadInADarkStyle()
    {
        // The style and palette a dark desktop hands every widget it makes.
        const QPalette light = QApplication::palette();
        // init has already built a window in the light palette. It is torn down and built again so
        // that every widget is made under the dark one.
        QApplication::setPalette(darkPalette());
        // A failing QVERIFY returns from the test at once. The guard still puts the light palette
        // back for the tests that follow.
        auto restore = qScopeGuard([light] { QApplication::setPalette(light); });
        cleanup();
        init();
        ctl<QPushButton>(m_reports, "CmdReport")->click();
        const QColor blue(68, 151, 211);
        for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label9", "chkTag",
                                 "chkIgnoreInvoices", "chkInvoices"}) {
            auto* w = ctl<QWidget>(m_reports, name);
            // Labels draw in WindowText, buttons in ButtonText (or WindowText, as the style has it).
            const bool box = qobject_cast<QCheckBox*>(w) != nullptr;
            for (const QPalette::ColorRole role : {QPalette::WindowText, box ? QPalette::ButtonText : QPalette::WindowText}) {
                // On this blue, black text reaches about 6.6, while the dark palette's own light
                // text (230) reaches only about 2.5 and would fail the 4.5 limit.
                const double ratio = contrast(w->palette().color(role), blue);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(name)).arg(ratio)));
            }
            // What is drawn behind the text: the window's blue, not the style's dark button grey.
            const QImage drawn = w->grab().toImage();
            QCOMPARE(drawn.pixelColor(drawn.width() - 1, 0), blue);
        }
        if (const QByteArray dir = qgetenv("HORAVIA_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(m_frame->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/reports-dark") +
                                         shotSuffix() + QStringLiteral(".png")));
    }

    void screenshotOfTheWindow()
    {
        // Without the folder variable the test is reported as skipped, not passed.
        const QByteArray dir = qgetenv("HORAVIA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set HORAVIA_SCREENSHOT_DIR to save the picture");
        ctl<QPushButton>(m_reports, "CmdReport")->click();
        QTest::qWait(50);
        QVERIFY(m_frame->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/reports") + shotSuffix() +
                                     QStringLiteral(".png")));
    }
};

QTEST_MAIN(ReportsPlaceTest)
#include "reportsplace_test.moc"
