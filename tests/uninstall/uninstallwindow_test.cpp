// The Qt window of the uninstaller, driven by the run sequence with scripted message boxes.

#include "uninstallwindow.h"
#include "recordingplatform.h"
#include "uninstaller.h"

#include <QProgressBar>
#include <QtTest>

using namespace horavia::uninstall;

// Qt Test runs each private slot as a test of its own. Each one builds its own window, so no test
// depends on what another left behind.
class UninstallWindowTest : public QObject {
    Q_OBJECT
private slots:
    void layoutMatchesTheForm();
    void removalUpdatesCaptionAndProgress();
    void closeBoxWaitsWhileBusy();
};

void UninstallWindowTest::layoutMatchesTheForm()
{
    UninstallWindow form([](QWidget*, const UninstallUi::Message&) { return UninstallUi::Answer::Ok; });
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Uninstall"));
    QCOMPARE(form.size(), QSize(344, 46));
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.font().pointSize(), 8);
    // Only the close box: the window cannot be minimised, maximised or resized.
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    auto* bar = form.findChild<QProgressBar*>(QStringLiteral("PB1"));
    QVERIFY(bar);
    QCOMPARE(bar->geometry(), QRect(8, 11, 329, 25));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->accessibleName().isEmpty());
}

void UninstallWindowTest::removalUpdatesCaptionAndProgress()
{
    QList<QWidget*> owners;
    QList<int> seen;
    // The callback needs the window's address before the window exists, so it captures this
    // pointer by reference. The pointer must be set before a message is shown, since the callback
    // dereferences it.
    UninstallWindow* formPointer = nullptr;
    UninstallWindow form([&](QWidget* owner, const UninstallUi::Message&) {
        owners.append(owner);
        // Reading the bar while the message is up records the order of events, which the bar's
        // value after the run could not show.
        seen.append(formPointer->progressBar()->value());
        return UninstallUi::Answer::Ok;
    });
    formPointer = &form;
    form.show();

    test::RecordingPlatform platform;
    platform.files = {"a", "b"};
    // Both listed files exist on the recording platform. Entry 0 is the caption expected below.
    platform.setScript("C:\\Temp\\QVUninstall.ini", "[Messages]\n0=Example Uninstall\n2=Done.\n[Files]\n1=a\n2=b\n");
    Uninstaller uninstaller(platform, form);
    const StartUp startUp = uninstaller.startUp();
    QVERIFY(startUp.showWindow);
    uninstaller.runRemoval(startUp.prefix);

    QCOMPARE(form.windowTitle(), QStringLiteral("Example Uninstall"));
    QCOMPARE(form.progressBar()->value(), 100);
    QCOMPARE(owners, QList<QWidget*>{&form}); // the final message is owned by the window
    // The single 100 proves two things: one message was shown, and the bar was already full by
    // then.
    QCOMPARE(seen, QList<int>{100});
    const QString shot = QString::fromLocal8Bit(qgetenv("HORAVIA_SCREENSHOT"));
    if (!shot.isEmpty())
        form.grab().save(shot);
}

void UninstallWindowTest::closeBoxWaitsWhileBusy()
{
    UninstallWindow form;
    form.show();
    form.setBusy(true);
    // QWidget::close returns false when the close event is refused.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    // Clearing the flag lets the same window close, which ties the refusal to the busy state.
    form.setBusy(false);
    QVERIFY(form.close());
}

QTEST_MAIN(UninstallWindowTest)
#include "uninstallwindow_test.moc"
