// The real dialogs behind the modal service, answered from a timer as a user would.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "records/forms/formkit.h"
#include "records/forms/qtmodal.h"
#include "records/printing.h"
#include "tempdir.h"

using namespace horavia;

namespace {

// What the user saw in a message box.
struct Seen {
    // The copies are taken while the box is up, so the checks can run after message() has
    // returned. Their starting values are what a check sees if the callback never ran.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text, title, accessibleText;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next modal window with `act` once it is up.
template <typename Dialog, typename Act> void whenShown(Act act)
{
    // Call this before the call that opens the dialog. That call blocks in an event loop of its
    // own, and the zero timer fires in there, with the dialog already up. The lambda keeps a copy
    // of `act`, but whatever `act` holds by reference must live until the dialog has closed.
    QTimer::singleShot(0, qApp, [act] {
        // The cast gives null both when no modal window is up and when the one on top is of
        // another type.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("expected dialog not shown");
            // An unexpected window is closed, so that the blocked call can return and the test
            // fails on its comparisons instead of hanging.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        act(dialog);
    });
}

} // namespace

// addColumn and QFETCH carry values through QVariant and need these types known to the meta-type
// system. The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(MsgButtons)
Q_DECLARE_METATYPE(MsgIcon)
Q_DECLARE_METATYPE(MsgAnswer)

class QtModalTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test by its `_data` suffix, runs it first and then runs the
    // test once for each row.
    void messageShowsWhatWasAskedAndReturnsTheAnswer_data()
    {
        using B = QMessageBox;
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgIcon>("icon");
        // Counted from 0 in the caller's order of the buttons: 2 with YesNoCancel is Cancel.
        QTest::addColumn<int>("defaultIndex");
        QTest::addColumn<QList<B::StandardButton>>("expectedButtons");
        QTest::addColumn<int>("expectedIcon");
        QTest::addColumn<int>("click"); // a StandardButton, or 0 for Escape
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("ok") << MsgButtons::Ok << MsgIcon::Information << 0 << QList<B::StandardButton>{B::Ok}
                            << int(B::Information) << int(B::Ok) << MsgAnswer::Ok;
        // A message box with a single button takes that button as its Escape answer, so Escape
        // gives Ok here rather than no answer.
        QTest::newRow("ok escaped") << MsgButtons::Ok << MsgIcon::Exclamation << 0 << QList<B::StandardButton>{B::Ok}
                                    << int(B::Warning) << 0 << MsgAnswer::Ok;
        // The default is No while Yes is clicked, so an answer taken from the default instead of
        // the click would fail.
        QTest::newRow("yes/no default no") << MsgButtons::YesNo << MsgIcon::Question << 1
                                           << QList<B::StandardButton>{B::Yes, B::No} << int(B::Question)
                                           << int(B::Yes) << MsgAnswer::Yes;
        // With a Cancel button present, Escape means Cancel, not No.
        QTest::newRow("yes/no/cancel escaped") << MsgButtons::YesNoCancel << MsgIcon::Exclamation << 2
                                               << QList<B::StandardButton>{B::Yes, B::No, B::Cancel}
                                               << int(B::Warning) << 0 << MsgAnswer::Cancel;
        QTest::newRow("retry/cancel") << MsgButtons::RetryCancel << MsgIcon::Critical << 0
                                      << QList<B::StandardButton>{B::Retry, B::Cancel} << int(B::Critical)
                                      << int(B::Retry) << MsgAnswer::Retry;
        // Default (Retry) and click (Ignore) differ again, and neither is the first button.
        QTest::newRow("abort/retry/ignore") << MsgButtons::AbortRetryIgnore << MsgIcon::Critical << 1
                                            << QList<B::StandardButton>{B::Abort, B::Retry, B::Ignore}
                                            << int(B::Critical) << int(B::Ignore) << MsgAnswer::Ignore;
        QTest::newRow("ok/cancel") << MsgButtons::OkCancel << MsgIcon::None << 0
                                   << QList<B::StandardButton>{B::Ok, B::Cancel} << int(B::NoIcon) << int(B::Cancel)
                                   << MsgAnswer::Cancel;
    }
    void messageShowsWhatWasAskedAndReturnsTheAnswer()
    {
        // QFETCH looks a column up by the variable's name and checks its type, so both must match
        // the addColumn calls exactly.
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgIcon, icon);
        QFETCH(int, defaultIndex);
        QFETCH(QList<QMessageBox::StandardButton>, expectedButtons);
        QFETCH(int, expectedIcon);
        QFETCH(int, click);
        QFETCH(MsgAnswer, answer);

        Seen seen;
        // All of the box's state is read before it is answered, because the answer closes it.
        whenShown<QMessageBox>([&seen, click](QMessageBox* box) {
            seen.icon = box->icon();
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.accessibleText = box->accessibleDescription();
            // buttons() gives the box's own order, which follows the platform's layout and need
            // not be the caller's.
            for (QAbstractButton* b : box->buttons())
                seen.buttons << box->standardButton(b);
            seen.defaultButton = box->standardButton(box->defaultButton());
            if (click)
                box->button(static_cast<QMessageBox::StandardButton>(click))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        QtModalService modal;
        // Blocks until the callback above has clicked or pressed Escape, so `seen` is filled when
        // it returns.
        const MsgAnswer got = modal.message({"File being used by another user. Try again in a few moments", "Message",
                                             icon, buttons, defaultIndex});
        QCOMPARE(got, answer);
        QCOMPARE(seen.text, QStringLiteral("File being used by another user. Try again in a few moments"));
        QCOMPARE(seen.accessibleText, seen.text);
        QCOMPARE(seen.title, QStringLiteral("Message"));
        QCOMPARE(int(seen.icon), expectedIcon);
        // Both lists are sorted because only the set of buttons counts here; their order on screen
        // differs between platforms.
        std::sort(seen.buttons.begin(), seen.buttons.end());
        std::sort(expectedButtons.begin(), expectedButtons.end());
        QCOMPARE(seen.buttons, expectedButtons);
        // The default is counted in the order the caller listed the buttons.
        const QList<QMessageBox::StandardButton> listed[] = {
            {QMessageBox::Ok}, {QMessageBox::Ok, QMessageBox::Cancel}, {QMessageBox::Yes, QMessageBox::No},
            {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, {QMessageBox::Retry, QMessageBox::Cancel},
            {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}};
        // The enum value is the index into `listed`, so the rows there must stay in the order of
        // the MsgButtons values. For "yes/no default no" the entry is {Yes, No} and index 1 picks
        // No. A new value in the enum needs a row at the same place.
        QCOMPARE(seen.defaultButton, listed[int(buttons)][defaultIndex]);
    }

    void openDialogCarriesTitleFilterAndFolder_data()
    {
        QTest::addColumn<bool>("mustExist");
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << true << false;
        QTest::newRow("chosen") << true << true;
        QTest::newRow("any name") << false << true;
    }
    void openDialogCarriesTitleFilterAndFolder()
    {
        QFETCH(bool, mustExist);
        QFETCH(bool, accept);
        test::TempDir dir;
        // An existing-file dialog accepts only a name that is there, so the file is made first;
        // its content plays no part.
        dir.writeFile("time01.hvt", "");
        QString title, folder;
        QStringList filters;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        // The dialog's settings are copied before it is answered and compared only after openFile
        // has returned.
        whenShown<QFileDialog>([&, accept](QFileDialog* d) {
            title = d->windowTitle();
            filters = d->nameFilters();
            folder = d->directory().absolutePath();
            mode = d->fileMode();
            if (accept) {
                // The bare name is resolved against the dialog's current folder, so this also
                // depends on initialFolder having been applied.
                d->selectFile(QStringLiteral("time01.hvt"));
                // accept() is protected in QFileDialog, but as a slot it can still be called by
                // name.
                QMetaObject::invokeMethod(d, "accept");
            } else {
                d->reject();
            }
        });
        QtModalService modal;
        FileDialogRequest r;
        r.title = "Choose the entry file";
        r.filterName = "Timesheet files";
        r.filterPattern = "*.hvt";
        r.initialFolder = dir.path().string();
        r.fileMustExist = mustExist;
        const auto chosen = modal.openFile(r);
        QCOMPARE(title, QStringLiteral("Choose the entry file"));
        // Name and pattern are joined in Qt's own form, "name (pattern)".
        QCOMPARE(filters, QStringList{QStringLiteral("Timesheet files (*.hvt)")});
        // QDir reports forward slashes on every platform, so the native path is converted before
        // the comparison.
        QCOMPARE(folder, QDir::fromNativeSeparators(QString::fromStdString(dir.path().string())));
        QCOMPARE(mode, mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // A cancelled dialog gives an empty optional, which is why the path is looked at only when
        // the dialog was accepted.
        QCOMPARE(chosen.has_value(), accept);
        if (accept)
            QCOMPARE(QString::fromStdString(*chosen), QString::fromStdString((dir / "time01.hvt").string()));
    }

    void saveDialogAsksBeforeOverwritingOnlyWhenTold()
    {
        test::TempDir dir;
        for (bool prompt : {true, false}) {
            // Starts as the opposite of what is expected, and acceptMode likewise, so a callback
            // that never ran cannot pass for a right answer.
            bool confirms = !prompt;
            QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
            whenShown<QFileDialog>([&](QFileDialog* d) {
                // Qt's option is the negative one: set means no question, so it is turned round to
                // compare with overwritePrompt.
                confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
                acceptMode = d->acceptMode();
                d->reject();
            });
            QtModalService modal;
            FileDialogRequest r;
            r.title = "Save entries as";
            r.initialFolder = dir.path().string();
            r.overwritePrompt = prompt;
            QVERIFY(!modal.saveFile(r));
            QCOMPARE(confirms, prompt);
            QCOMPARE(acceptMode, QFileDialog::AcceptSave);
        }
    }

    // The export's dialog offers two file types; a name typed without an extension gets the
    // one of the type chosen.
    void saveDialogOffersEveryFileTypeAndAddsTheChosenOnesExtension()
    {
        test::TempDir dir;
        FileDialogRequest r;
        r.title = "Export Report";
        r.filterName = "Excel Workbook";
        r.filterPattern = "*.xlsx";
        // Filters added here come after the main one, which puts CSV at index 1 of the dialog's
        // list.
        r.moreFilters = {{"CSV UTF-8, comma delimited", "*.csv"}};
        r.initialFolder = dir.path().string();
        for (const bool csv : {false, true}) {
            QStringList filters;
            whenShown<QFileDialog>([&](QFileDialog* d) {
                filters = d->nameFilters();
                if (csv) {
                    // As a user picks the type in the dialog's own list.
                    auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                    // The list is found by the object name it has inside Qt's own file dialog; a
                    // native dialog has no such child.
                    QVERIFY(types);
                    types->setCurrentIndex(1);
                }
                // Typed without an extension, after the type was picked: the same "report" must
                // come back as report.xlsx in the first round and report.csv in the second.
                d->selectFile(QStringLiteral("report"));
                QMetaObject::invokeMethod(d, "accept");
            });
            QtModalService modal;
            const auto chosen = modal.saveFile(r);
            QCOMPARE(filters, (QStringList{QStringLiteral("Excel Workbook (*.xlsx)"),
                                           QStringLiteral("CSV UTF-8, comma delimited (*.csv)")}));
            QVERIFY(chosen.has_value());
            QCOMPARE(QString::fromStdString(*chosen),
                     QDir::toNativeSeparators(QString::fromStdString((dir / (csv ? "report.csv" : "report.xlsx")).string())));
        }
    }

    // The posting dialog asks for an existing folder: a name in a folder that is not there
    // is refused in the dialog, which stays open for another name.
    void saveDialogRefusesAFolderThatDoesNotExist()
    {
        test::TempDir dir;
        QString refusal;
        bool stayedOpen = false;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            // The second timer is set before accept() because the refusal box opens inside that
            // call and blocks it. The timer fires in the box's event loop, where the box is the
            // active modal window, and pressing Ok lets accept() go on.
            whenShown<QMessageBox>([&](QMessageBox* box) {
                refusal = box->text();
                box->button(QMessageBox::Ok)->click();
            });
            d->selectFile(QStringLiteral("no such folder/time01.hvt"));
            QMetaObject::invokeMethod(d, "accept");
            // Read between the two tries: by now the refusal has been answered, and only a dialog
            // still up can take the second name.
            stayedOpen = d->isVisible();
            // The second name lies in the existing folder, so this accept() closes the dialog and
            // is the one saveFile reports.
            d->selectFile(QStringLiteral("time01.hvt"));
            QMetaObject::invokeMethod(d, "accept");
        });
        QtModalService modal;
        FileDialogRequest r;
        r.title = "Save timesheet entries";
        r.initialFolder = dir.path().string();
        r.pathMustExist = true;
        const auto chosen = modal.saveFile(r);
        QVERIFY(stayedOpen);
        QVERIFY(refusal.contains(QStringLiteral("The folder does not exist.")));
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(*chosen), QString::fromStdString((dir / "time01.hvt").string()));
        // Refusing must leave the disk as it was: the folder is not made on the user's behalf.
        QVERIFY(!std::filesystem::exists(dir / "no such folder"));
    }

    // The list printouts print without a preview; where no printer is installed their print
    // shows the preview instead (PDF only), once, without the hourglass, and reports no error.
    void withoutAPrinterPrintingShowsThePreviewOnly()
    {
        // With a printer present printerSetup would take another path, so the machine decides
        // whether this test can run.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer installed");
        QtModalService modal;
        // Yes to the question gives a target even though there is no printer; its print() then
        // opens the preview.
        whenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        const std::unique_ptr<PrintTarget> target = modal.printerSetup(false);
        QVERIFY(target);

        PrintDocument doc;
        doc.title = "CLIENT LIST";
        doc.pages.push_back(PrintPage{{PrintLine{{runAt(0, "CLIENT LIST ")}, {}}}});
        QStringList buttons;
        QString title;
        // Starts as the hourglass, so the later check holds only if the callback ran and found it
        // gone.
        Qt::CursorShape cursor = Qt::WaitCursor;
        whenShown<QDialog>([&](QDialog* preview) {
            title = preview->windowTitle();
            for (QPushButton* b : preview->findChildren<QPushButton*>())
                buttons << b->text();
            // No override cursor at all counts as an arrow too: either way the user sees no
            // hourglass.
            cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            preview->reject();
        });
        // The hourglass is on before print() is called, as it would be in a caller that is busy.
        // print() therefore has to lift it for the preview and put it back afterwards, which the
        // last cursor check confirms.
        BusyGuard busy(modal);
        const PrintOutcome outcome = target->print(doc);
        QCOMPARE(title, QStringLiteral("Print Preview"));
        QVERIFY2(buttons.contains(QStringLiteral("Save as PDF...")), qPrintable(buttons.join(u',')));
        QVERIFY(!buttons.contains(QStringLiteral("Print")));
        QCOMPARE(cursor, Qt::ArrowCursor);
        // Closing the preview prints nothing, yet it is no error: the caller gets printed == false
        // together with error number 0.
        QVERIFY(!outcome.printed);
        QCOMPARE(outcome.errorNumber, 0);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        // "No" to the question: nothing to print on, as after a cancelled dialog.
        whenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
        QVERIFY(!modal.printerSetup(true));
    }

    void hourglassIsRestoredOnEveryPath()
    {
        QtModalService modal;
        // The cursor stack belongs to the whole application, so a guard left over from an earlier
        // test would show up here.
        QVERIFY(!QApplication::overrideCursor());
        {
            BusyGuard outer(modal);
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                BusyGuard inner(modal);
            }
            QVERIFY(QApplication::overrideCursor()); // still busy: nesting is counted
        }
        QVERIFY(!QApplication::overrideCursor());
        try {
            // Unwinding destroys the guard before the handler is entered, so the cursor must be
            // back without any call in the catch block.
            BusyGuard guard(modal);
            throw std::runtime_error("disk gone");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    void pumpEventsLetsPendingEventsRun()
    {
        QtModalService modal;
        bool ran = false;
        // A zero timer fires only when events are processed, so `ran` can turn true only inside
        // pumpEvents().
        QTimer::singleShot(0, qApp, [&] { ran = true; });
        modal.pumpEvents();
        QVERIFY(ran);
    }

    void returnMovesOnLikeTabAndNeverReachesTheControl()
    {
        QWidget form;
        // Tab order follows the order of creation under one parent: combo, edit, next. The focus
        // checks below rely on it.
        auto* combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("Brown"), QStringLiteral("Murphy")});
        auto* edit = new QLineEdit(&form);
        auto* next = new QLineEdit(&form);
        EnterAsTab(combo);
        EnterAsTab(edit);
        form.show();
        QApplication::setActiveWindow(&form);
        // Focus is given only in an active window; without this wait focusWidget() could still be
        // null.
        QVERIFY(QTest::qWaitForWindowActive(&form));

        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit);
        // Return moved the focus and left the chosen item alone.
        QCOMPARE(combo->currentIndex(), 0);

        int returns = 0;
        // A line edit emits returnPressed when it handles Return itself, so a count of 0 shows
        // that the key was taken before it got there.
        connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
        edit->setText(QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(returns, 0);
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        // The key is sent straight to `edit`, although the focus is now on `next`. setText left
        // the cursor at the end, so the letter is added after "abc".
        QTest::keyClick(edit, Qt::Key_A); // other keys pass unchanged
        QCOMPARE(edit->text(), QStringLiteral("abca"));
    }

    void selectAllTextSelectsTextControlsAndIgnoresOthers()
    {
        // The field is never shown and has no focus; selecting its text must not depend on either.
        QLineEdit edit(QStringLiteral("12.50"));
        SelectAllText(&edit);
        QCOMPARE(edit.selectedText(), QStringLiteral("12.50"));
        QPushButton button(QStringLiteral("OK"));
        SelectAllText(&button); // nothing to select: no effect, no failure
        SelectAllText(nullptr);
    }

    void centreFormPlacesAWindowTooLargeForTheScreenAtNegativeCoordinates()
    {
        QWidget window;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Twice the screen in both directions makes plain centring negative: on a screen 1000 wide
        // starting at 0, (1000 - 2000) / 2 is -500. The position must not be held back at the
        // screen's edge.
        window.resize(screen.width() * 2, screen.height() * 2);
        CentreForm(&window);
        QVERIFY(window.x() < screen.left());
        QVERIFY(window.y() < screen.top());
        QWidget small;
        // Half of 200 by 100 is what is added to the corner below to get the middle of the window.
        small.resize(200, 100);
        CentreForm(&small);
        // A little above and left of the exact centre.
        QVERIFY(small.x() + 100 < screen.center().x());
        QVERIFY(small.y() + 50 < screen.center().y());
    }

    // Inside the frame (high scaling) a form larger than the screen is not pushed off the
    // area's top left, where no scroll bar could reach its title bar and first boxes.
    void centreFormKeepsATooLargeChildFormInsideTheFrame()
    {
        QMdiArea area;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        auto* form = new QWidget;
        // Larger than any position in the frame could hold, and fixed, so the layout cannot shrink
        // it to fit.
        form->setFixedSize(screen.width() + 300, screen.height() + 200);
        // The area wraps the form in a sub-window and owns both, so nothing is deleted here.
        // CentreForm is given the inner form, but the sub-window is what has to move.
        QMdiSubWindow* sub = area.addSubWindow(form);
        area.resize(640, 480);
        area.show();
        CentreForm(form);
        // (0, 0) is in the area's own coordinates: the top left corner stays within reach, unlike
        // the top-level window above.
        QCOMPARE(sub->pos(), QPoint(0, 0));
    }
};

// Makes the QApplication that widgets and `qApp` need, then runs the slots. The .moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(QtModalTest)
#include "qtmodal_test.moc"
