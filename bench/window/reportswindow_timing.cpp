// The On Screen report through the real Reports window on a real display: the time from the
// click on "On Screen" to a grid that answers, over a generated entry file (1,000,000 lines
// by default). scripts/a11y-timing.sh runs it under Xvfb with and without a screen reader's
// accessibility bridge.
//
// The click and a mouse wheel turn over the grid are real X events sent by xdotool, queued
// one after the other as a user would: the grid answers when it has handled the wheel turn
// and painted itself again. Printed per run: the click to the end of the report's handler,
// and the click to that paint (and the click on the system's monotonic clock, by which
// scripts/a11y/readerlag.py finds when a screen reader got to the grid); at the end, how many
// accessible objects the runs made.
//
// With --tree-check, a screen reader's view of the grid is read through the accessibility
// bus afterwards (scripts/a11y/gridcells.py) and compared with what the grid shows.
//
//   reportswindow_timing [--records N] [--runs K] [--pause MS] [--screenshot FILE] [--tree-check SCRIPT]

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

#include "../benchsupport.h"
#include "mainwin/forms/mainwindow.h"
#include "records/clock.h"
#include "records/forms/qtmodal.h"
#include "reports/forms/reportswindow.h"
#include "wiring.h"

namespace {

using namespace horavia;

// The real dialogs, except that the open dialog answers with the generated file and any
// message ends the run: a message box in the middle would be timed as the report.
class TimingModal final : public ModalService {
public:
    explicit TimingModal(std::string file) : m_file(std::move(file)) {}
    void setParent(QWidget* parent) { m_real.setParent(parent); }

    MsgAnswer message(const MessageRequest& request) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", request.text.c_str());
        std::exit(2);
    }
    std::optional<std::string> openFile(const FileDialogRequest&) override { return m_file; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
    std::unique_ptr<PrintTarget> printerSetup(bool) override { return nullptr; }
    void beginBusy() override { m_real.beginBusy(); }
    void endBusy() override { m_real.endBusy(); }
    void pumpEvents() override { m_real.pumpEvents(); }

private:
    std::string m_file;
    QtModalService m_real;
};

// Lets the event loop run for a while (window mapping, the first paints, a settled machine).
void settle(int milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

long long processCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Watches one run: the click's release on the button, the handler's end, the wheel turn
// over the grid and the grid's next paint.
class RunWatch final : public QObject {
public:
    RunWatch(QPushButton* button, QTableView* view) : m_button(button), m_view(view)
    {
        button->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        // Connected after the window's own handler, so it runs when the report has been shown.
        connect(button, &QPushButton::clicked, this, [this] { m_handled = m_clock.nsecsElapsed(); });
        m_clock.start();
    }
    void arm()
    {
        m_released = m_handled = m_wheel = m_painted = -1;
    }
    bool done() const { return m_painted >= 0; }
    double releaseToHandledMs() const { return (m_handled - m_released) / 1e6; }
    double releaseToAnswerMs() const { return (m_painted - m_released) / 1e6; }
    // What the program's threads worked meanwhile: unlike the time, hardly changed by the
    // machine's load.
    double releaseToAnswerCpuMs() const { return (m_cpuAtPaint - m_cpuAtRelease) / 1e6; }
    // The click on the system's monotonic clock, for matching a screen reader's log.
    long long releasedMonotonic() const { return m_releasedMonotonic; }
    bool order() const { return m_released >= 0 && m_handled >= m_released && m_wheel >= m_handled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && event->type() == QEvent::MouseButtonRelease && m_released < 0) {
            m_released = m_clock.nsecsElapsed();
            m_cpuAtRelease = processCpuNs();
            m_releasedMonotonic = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count();
        }
        else if (watched == m_view->viewport() && event->type() == QEvent::Wheel && m_released >= 0 && m_wheel < 0) {
            m_wheel = m_clock.nsecsElapsed();
            // A notch at the end of the list scrolls nothing; the grid paints all the same.
            m_view->viewport()->update();
        }
        else if (watched == m_view->viewport() && event->type() == QEvent::Paint && m_wheel >= 0 && m_painted < 0) {
            m_painted = m_clock.nsecsElapsed();
            m_cpuAtPaint = processCpuNs();
        }
        return false;
    }

private:
    QPushButton* m_button;
    QTableView* m_view;
    QElapsedTimer m_clock;
    qint64 m_released = -1, m_handled = -1, m_wheel = -1, m_painted = -1;
    long long m_releasedMonotonic = 0;
    long long m_cpuAtRelease = 0, m_cpuAtPaint = 0;
};

QPoint centreOf(QWidget* w)
{
    return w->mapToGlobal(w->rect().center());
}

// Click on the button, then one wheel notch up over the grid, queued at once.
bool clickThenTurnWheel(QWidget* button, QWidget* grid)
{
    const QPoint b = centreOf(button), g = centreOf(grid);
    return QProcess::startDetached(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(b.x()), QString::number(b.y()),
                                    QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                                    QString::number(g.x()), QString::number(g.y()), QStringLiteral("click"),
                                    QStringLiteral("4")});
}

// Qt hands out accessible object ids one after the other: the id a new object gets now,
// taken before and after the runs, tells how many accessible objects were made in between.
QAccessible::Id nextAccessibleId()
{
    QWidget probe;
    return QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&probe));
}

// Reads the grid through the accessibility bus with `script` while this program keeps
// answering, and compares row and column counts, headings and the visible cells' texts with
// the grid's own. True when they agree.
bool treeMatchesGrid(const QString& script, QTableView* view)
{
    const int first = std::max(0, view->rowAt(0));
    const int last = view->rowAt(view->viewport()->height() - 1);
    const int count = (last < 0 ? view->model()->rowCount() - 1 : last) - first + 1;
    QProcess reader;
    reader.start(script, {QCoreApplication::applicationName(), QString::number(first), QString::number(count)});
    // The reader's questions are answered by this event loop: never block it.
    QElapsedTimer limit;
    limit.start();
    while (reader.state() != QProcess::NotRunning && limit.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QByteArray output = reader.readAllStandardOutput();
    if (reader.state() != QProcess::NotRunning || reader.exitCode() != 0) {
        std::fprintf(stderr, "the tree reader failed (exit %d after %lld ms): %s\n", reader.exitCode(),
                     static_cast<long long>(limit.elapsed()), reader.readAllStandardError().constData());
        reader.kill();
        reader.waitForFinished();
        return false;
    }
    const QJsonObject tree = QJsonDocument::fromJson(output).object();
    const QAbstractItemModel* model = view->model();
    bool same = tree.value(QStringLiteral("rows")).toInt() == model->rowCount() &&
                tree.value(QStringLiteral("columns")).toInt() == model->columnCount();
    const QJsonArray headings = tree.value(QStringLiteral("headings")).toArray();
    for (int c = 0; c < model->columnCount(); ++c)
        same = same && headings.at(c).toString() == model->headerData(c, Qt::Horizontal).toString();
    const QJsonArray cells = tree.value(QStringLiteral("cells")).toArray();
    same = same && cells.size() == count && count > 0;
    for (int r = 0; same && r < count; ++r) {
        const QJsonArray row = cells.at(r).toArray();
        for (int c = 0; c < model->columnCount(); ++c)
            same = same && row.at(c).toString() == model->index(first + r, c).data().toString();
    }
    std::printf("accessibility tree: %d rows, %d columns, %d children; headings \"%s\"; cells of rows %d to %d %s "
                "the grid's\n",
                tree.value(QStringLiteral("rows")).toInt(), tree.value(QStringLiteral("columns")).toInt(),
                tree.value(QStringLiteral("children")).toInt(),
                qPrintable(tree.value(QStringLiteral("headings")).toVariant().toStringList().join(QStringLiteral("|"))),
                first + 1, first + count, same ? "match" : "DIFFER FROM");
    if (!same)
        std::printf("%s", output.constData());
    return same;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::int64_t records = 1'000'000;
    int runs = 3;
    int pause = 500; // ms before each click, for a screen reader to catch up with the last run
    QString screenshot, treeCheck;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--records"))
            records = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--screenshot"))
            screenshot = args[i + 1];
        else if (args[i] == QLatin1String("--pause"))
            pause = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--tree-check"))
            treeCheck = args[i + 1];
    }

    // The data folder: the entry file of the benchmarks; the list files are made empty when
    // the window opens them.
    const bench::BenchFolder folder;
    const std::filesystem::path file = folder.path() / "time01.hvt";
    bench::writeRecords(file, records, bench::sampleEntry);
    std::filesystem::current_path(folder.path());

    ProgramState state;
    state.SavedDataPath = folder.path().string();
    TimingModal modal(file.string());
    SystemClock clock;
    std::unique_ptr<MainWindow> frame;
    const MainCommands commands = wireProgram([&]() -> Shell& { return *frame; });
    frame = std::make_unique<MainWindow>(state, modal, clock, commands);
    modal.setParent(frame.get());
    frame->showMaximized();
    settle(1000);
    commands.prepareReports();
    // The window class has no meta-object of its own: found by its name.
    auto* window = dynamic_cast<ReportsWindow*>(frame->findChild<QWidget*>(QStringLiteral("FrmReports")));
    if (!window) {
        std::fprintf(stderr, "the Reports window did not open\n");
        return 2;
    }
    settle(1000);

    std::printf("accessibility active: %s; %lld records\n", QAccessible::isActive() ? "yes" : "no",
                static_cast<long long>(records));
    QPushButton* button = window->reportButton();
    QTableView* view = window->gridView();
    RunWatch watch(button, view);
    std::vector<double> answered, handled, cpu;
    const QAccessible::Id firstId = nextAccessibleId();
    for (int run = 1; run <= runs; ++run) {
        view->scrollToTop();
        settle(pause);
        watch.arm();
        if (!clickThenTurnWheel(button, view->viewport())) {
            std::fprintf(stderr, "xdotool could not be started\n");
            return 2;
        }
        QElapsedTimer limit;
        limit.start();
        while (!watch.done() && limit.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (!watch.done() || !watch.order()) {
            std::fprintf(stderr, "run %d: the click or the wheel turn was not seen in order\n", run);
            return 1;
        }
        const int rows = view->model()->rowCount();
        if (rows != records + 1) {
            std::fprintf(stderr, "run %d: the grid has %d rows\n", run, rows);
            return 1;
        }
        std::printf("run %d: click to report shown %.0f ms, click to answering grid %.0f ms, CPU %.0f ms (grid rows "
                    "%d, scrolled to %d of %d; click at monotonic %lld ns)\n",
                    run, watch.releaseToHandledMs(), watch.releaseToAnswerMs(), watch.releaseToAnswerCpuMs(), rows,
                    view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum(), watch.releasedMonotonic());
        std::fflush(stdout);
        handled.push_back(watch.releaseToHandledMs());
        answered.push_back(watch.releaseToAnswerMs());
        cpu.push_back(watch.releaseToAnswerCpuMs());
    }
    settle(pause);
    std::printf("accessible objects made over the %d runs: %u\n", runs, nextAccessibleId() - firstId - 1);
    std::sort(answered.begin(), answered.end());
    std::sort(handled.begin(), handled.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("median of %d: click to report shown %.0f ms, click to answering grid %.0f ms, CPU %.0f ms\n", runs,
                handled[handled.size() / 2], answered[answered.size() / 2], cpu[cpu.size() / 2]);

    bool treeOk = true;
    if (!treeCheck.isEmpty())
        treeOk = treeMatchesGrid(treeCheck, view);

    if (!screenshot.isEmpty()) {
        // The last rows and the totals row.
        view->scrollToBottom();
        settle(1000);
        if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), screenshot}) !=
            0)
            std::fprintf(stderr, "the screenshot could not be taken\n");
    }
    frame->setEndProgram([] {});
    return treeOk ? 0 : 1;
}
