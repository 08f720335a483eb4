// The about box driven through its controls and keys.

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTextBrowser>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "mainwin/forms/pagewindow.h"
#include "fakeshell.h"
#include "fileholder.h"
#include "mainwin/aboutbox.h"
#include "mainwin/forms/aboutdialog.h"
#include "mainwin/mainwin.h"
#include "records/formhelpers.h"
#include "records/forms/formkit.h"
#include "records/records.h"
#include "tempdir.h"

using namespace horavia;

// Stands in for the default browser.
class Browser : public QObject {
    Q_OBJECT
public:
    // Every address handed over, in order and with repeats, so a test can tell one opening from
    // two.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, the "open" passed to setUrlHandler, so it must stay
    // a slot taking one QUrl.
    void open(const QUrl& url) { opened << url; }
};

namespace {

// A shown about box with its own program folder, data folder and scripted shell. Members are
// destroyed in reverse order, so the dialog goes before the shell it was given; keep box declared
// last.
struct Box {
    test::TempDir program;
    test::TempDir data;
    test::FakeShell shell;
    std::unique_ptr<AboutDialog> box;

    explicit Box(bool exactNameOnly = false)
    {
        data.enter();
        // The state is filled in before the dialog is made, because Check1 and the program
        // location must already be right when the box first shows.
        shell.programState.ProgramFolder = program.path();
        shell.programState.ExactNameOnly = exactNameOnly;
        box = std::make_unique<AboutDialog>(shell);
        box->show();
    }
    // Finds a control by its object name. A wrong name or type ends the whole test run through
    // qFatal, so callers can use the result without testing for null. Without a template argument
    // any widget of that name will do.
    template <typename T = QWidget> T* control(const char* name)
    {
        T* w = box->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QString text(const char* name) { return control<QLabel>(name)->text(); }
    QCheckBox* check1() { return control<QCheckBox>("Check1"); }
    // Writes an entry file with a single line. Its job is " N/A", the mark of a line without a
    // job, so a rebuild finds one client, one category and one employee but no job.
    void writeEntries()
    {
        EntryRecord r;
        r.EmployeeName = "Kelly, A";
        r.ClientName = "Acme";
        r.CategoryName = "Audit";
        r.JobName = " N/A";
        r.Rate = Currency::fromWhole(45);
        data.writeFile("time01.hvt", encode(r));
    }
};

} // namespace

class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsVersionSystemAndProgramFolderInAFixedBox()
    {
        Box b;
        QCOMPARE(b.box->objectName(), QStringLiteral("AboutFrm"));
        QCOMPARE(b.box->windowTitle(), QStringLiteral("About"));
        const Qt::WindowFlags flags = b.box->windowFlags();
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!b.box->windowIcon().isNull());
        QVERIFY(!b.control<QLabel>("Image1")->pixmap().isNull());
        QCOMPARE(b.text("Label2"), QStringLiteral("Horavia"));

        QCOMPARE(b.text("Label1"), QStringLiteral("v2011.0.0"));
        QCOMPARE(b.text("Label11"), QStringLiteral("Operating System:"));
        QCOMPARE(b.text("lblVersion"), qs(WindowsVersionName()));
        // The comparison above would also hold if both texts were empty, so the label is checked
        // for content separately.
        QVERIFY(!b.text("lblVersion").isEmpty());
        QCOMPARE(b.text("Label12"), QStringLiteral("Program location:"));
        QCOMPARE(b.text("lblLocation"), QDir::toNativeSeparators(qs(b.program.path().string())));

        QCOMPARE(b.check1()->text(), QStringLiteral("Tick here to change reporting to exact name only. Normally "
                                                    "this is unticked."));
        // Right to left puts the tick box to the right of its text.
        QCOMPARE(b.check1()->layoutDirection(), Qt::RightToLeft);
        auto* command1 = b.control<QPushButton>("Command1");
        QCOMPARE(command1->text(), QStringLiteral("?"));
        QVERIFY(command1->font().bold());
        auto* ok = b.control<QPushButton>("cmdOK");
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // Being the default button is what lets Return press OK while another control, such as
        // Check1, has the focus.
        QVERIFY(ok->isDefault());

        for (const char* link : {"Label6", "Label10"}) {
            auto* l = b.control<QLabel>(link);
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            QVERIFY(l->font().underline());
            QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
        }
        // Each control that can take the focus must have an accessible name or a text of its own.
        // A widget without a "text" property gives an empty string here and so needs the
        // accessible name. The message on failure is the control's object name.
        for (QWidget* w : b.box->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus)
                QVERIFY2(!w->accessibleName().isEmpty() || !w->property("text").toString().isEmpty(),
                         qPrintable(w->objectName()));
    }

    void check1FollowsTheOptionAndStoresEveryClick()
    {
        Box b(true);
        QVERIFY(b.check1()->isChecked());
        QTest::mouseClick(b.check1(), Qt::LeftButton);
        QVERIFY(!b.shell.programState.ExactNameOnly);
        // Read back from the program folder while the box is still open: each click is stored at
        // once and does not wait for OK.
        QVERIFY(!loadExactNameOnly(b.program.path()));
        QTest::mouseClick(b.check1(), Qt::LeftButton);
        QVERIFY(b.shell.programState.ExactNameOnly);
        QVERIFY(loadExactNameOnly(b.program.path()));
        QVERIFY(b.shell.scripted.messages.empty());
    }

    void questionMarkExplainsTheOption()
    {
        Box b;
        QTest::mouseClick(b.control<QPushButton>("Command1"), Qt::LeftButton);
        const MessageRequest& m = b.shell.scripted.lastMessage();
        QCOMPARE(qs(m.text), QStringLiteral("You should only tick this if you needed to rebuild your client files or "
                                            "employee files. If you tick this and you have at some stage renamed "
                                            "clients, then only an exact name match will appear in reports."));
        QCOMPARE(qs(m.title), QStringLiteral("Help"));
        QCOMPARE(m.icon, MsgIcon::Information);
        QVERIFY(b.box->isVisible());
    }

    void returnPressesOk()
    {
        Box b;
        // The focus is put on the check box so that Return has to reach OK through the dialog and
        // not through the button itself.
        b.check1()->setFocus();
        QTest::keyClick(b.check1(), Qt::Key_Return);
        QVERIFY(!b.box->isVisible());
        QCOMPARE(b.box->result(), int(QDialog::Accepted));
    }

    // The box opens with the focus on OK: Return closes it and opens no page.
    void returnOnTheOpenedBoxPressesOk()
    {
        Box b;
        Browser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
        // The page has to exist for this test to mean anything: if Return reached the guide link,
        // the page would open and be recorded by the browser.
        b.program.writeFile(kGuidePage, "<html></html>");
        b.box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.box.get()));
        QWidget* focus = b.box->focusWidget();
        // The key goes to whichever control the box itself chose for the focus, or to the box when
        // there is none; the test does not pick one.
        QTest::keyClick(focus ? focus : b.box.get(), Qt::Key_Return);
        // The handler is taken away before the checks below, since a failing QVERIFY leaves the
        // function at once.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(browser.opened.isEmpty());
        QVERIFY(!b.box->isVisible());
        QCOMPARE(b.box->result(), int(QDialog::Accepted));
    }

    // F9 and F10 reach the box whichever control has the focus; other keys do nothing.
    void f9ShowsMarkedItemsOnce()
    {
        Box b;
        QTest::keyClick(b.check1(), Qt::Key_F8);
        QTest::keyClick(b.control("cmdOK"), Qt::Key_F11);
        QVERIFY(b.shell.scripted.messages.empty());
        QTest::keyClick(b.check1(), Qt::Key_F9);
        // The second F9 goes to another control but finds ShowMarkedItems already set, so only one
        // message is expected in all.
        QTest::keyClick(b.control("Command1"), Qt::Key_F9);
        QVERIFY(b.shell.programState.ShowMarkedItems);
        QVERIFY(b.shell.scripted.texts() == std::vector<std::string>{kMarkedItemsText});
    }

    void f10RebuildsTheListsAndTicksCheck1()
    {
        Box b;
        b.writeEntries();
        QTest::keyClick(b.control("cmdOK"), Qt::Key_F10);
        // No answer is scripted, and the warning then counts as accepted: the rebuild runs on and
        // a second message reports the result.
        QVERIFY((b.shell.scripted.texts() == std::vector<std::string>{kRebuildStartText, kRebuiltText}));
        QVERIFY(b.data.readFile("clients.dat") == encode(NameRecord{"Acme", 1}));
        // A rebuild gives the lists new record numbers, so it also switches to matching by exact
        // name, and the open box has to show that tick.
        QVERIFY(b.check1()->isChecked());
        QVERIFY(loadExactNameOnly(b.program.path()));
        QVERIFY(b.box->isVisible());
    }

    // F10 is the menu key of many desktops: its warning backs out on Cancel (Escape gives
    // Cancel too), and a rebuild never gives the job list an "N/A" of its own.
    void f10CanBeCancelledAndAddsNoNoJobItem()
    {
        Box b;
        b.writeEntries();
        b.shell.scripted.messageAnswers = {MsgAnswer::Cancel};
        QTest::keyClick(b.control("cmdOK"), Qt::Key_F10);
        // Only the warning was shown. After Cancel no result is reported, no list file is created
        // and the option stays off.
        QCOMPARE(b.shell.scripted.messages.size(), std::size_t{1});
        QCOMPARE(b.shell.scripted.lastMessage().buttons, MsgButtons::OkCancel);
        for (const char* file : {"clients.dat", "category.dat", "jobnames.dat", "employ.dat"})
            QVERIFY2(!std::filesystem::exists(b.data / file), file);
        QVERIFY(!b.check1()->isChecked());

        // The one scripted answer has been used up, so this F10 goes through.
        QTest::keyClick(b.control("cmdOK"), Qt::Key_F10);
        QVERIFY(b.data.readFile("clients.dat") == encode(NameRecord{"Acme", 1}));
        QVERIFY(std::filesystem::exists(b.data / "jobnames.dat"));
        // The job file is created all the same, but stays empty because the only entry line has no
        // job.
        QCOMPARE(b.data.readFile("jobnames.dat"), std::string());
    }

    void f10WithoutEntriesSaysNotFound()
    {
        Box b;
        QTest::keyClick(b.check1(), Qt::Key_F10);
        QCOMPARE(qs(b.shell.scripted.lastMessage().text), QStringLiteral("'time01.hvt' not found."));
        QVERIFY(!b.check1()->isChecked());
        // The failed attempt leaves an entry file behind where there was none.
        QVERIFY(std::filesystem::exists(b.data / "time01.hvt"));
    }

    // Another process holds "category.dat": the clients are rebuilt, the user is told the
    // categories were not, and the program carries on.
    void f10WithAListInUseReportsItAndCarriesOn()
    {
        Box b;
        b.writeEntries();
        test::FileHolder holder(b.data / "category.dat");
        // If the file could not be held, the test would only exercise an ordinary rebuild, so this
        // is checked first.
        QVERIFY(holder.holding());
        QTest::keyClick(b.check1(), Qt::Key_F10);
        QVERIFY(b.data.readFile("clients.dat") == encode(NameRecord{"Acme", 1}));
        const MessageRequest& m = b.shell.scripted.lastMessage();
        QVERIFY(qs(m.text).startsWith(QStringLiteral("The rebuild is incomplete.")));
        QVERIFY(qs(m.text).contains(QStringLiteral("Rebuilt: the client file,")));
        QVERIFY(qs(m.text).contains(
            QStringLiteral("Not rebuilt: the category file ('category.dat' is being used by another user)")));
        QCOMPARE(m.icon, MsgIcon::Exclamation);
        QVERIFY(b.box->isVisible());
        QCOMPARE(b.shell.endCalls, 0);
        // One list left out does not hold the option back: the lists that were rebuilt are reason
        // enough to match by exact name.
        QVERIFY(b.check1()->isChecked());
        // The hold ends before the file is read. It is still empty, so "Audit" was not added.
        holder.release();
        QVERIFY(b.data.readFile("category.dat").empty());
    }

    void linksOpenTheBundledPagesInTheBrowser()
    {
        Box b;
        Browser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
        b.program.writeFile(kGuidePage, "<html></html>");

        QTest::mouseClick(b.control("Label6"), Qt::LeftButton);
        b.control("Label6")->setFocus();
        QTest::keyClick(b.control("Label6"), Qt::Key_Space);
        const QUrl guide = QUrl::fromLocalFile(qs((b.program / kGuidePage).string()));
        // The mouse click and the Space key each open the guide once, hence the same address
        // twice.
        QCOMPARE(browser.opened, (QList<QUrl>{guide, guide}));
        QVERIFY(b.shell.scripted.messages.empty());
        QVERIFY2(b.box->isVisible(), "Space on the link does not press OK");

        // A page missing from the program folder is reported, not opened.
        QTest::mouseClick(b.control("Label10"), Qt::LeftButton);
        // Still the two openings of the guide: only that page was written to the program folder,
        // so the click on Label10 added none.
        QCOMPARE(browser.opened.size(), 2);
        const MessageRequest& m = b.shell.scripted.lastMessage();
        QVERIFY(qs(m.text).startsWith(QStringLiteral("'readme.html' was not found in the program folder")));
        QCOMPARE(qs(m.title), QStringLiteral("Not found"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // No browser answers: the page opens in the program's own page window, not as a message.
    void withoutABrowserALinkOpensThePageInsideTheProgram()
    {
        Box b;
        b.program.writeFile(kReadmePage, "<html><head><title>Read me</title></head><body>Data files</body></html>");
        // The opener is shared by the whole program. This keeps the old one from before the
        // replacement below and puts it back when the test ends, also when a failing check returns
        // early.
        struct Restore {
            std::function<bool(const QUrl&)> previous = browserOpener();
            ~Restore() { browserOpener() = previous; }
        } restore;
        int asked = 0;
        browserOpener() = [&](const QUrl&) {
            ++asked;
            // False says that no browser took the page, which is what sends the dialog on to its
            // own window.
            return false;
        };
        QTest::mouseClick(b.control("Label10"), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QVERIFY(b.shell.scripted.messages.empty());
        // The page window is a child of the box, so it can be found from there. Its title comes
        // from the title element of the page written above.
        const auto pages = b.box->findChildren<PageWindow*>();
        QCOMPARE(pages.size(), qsizetype{1});
        QVERIFY(pages.front()->isVisible());
        QCOMPARE(pages.front()->windowTitle(), QStringLiteral("Read me"));
        QVERIFY(pages.front()->browser()->toPlainText().contains(QStringLiteral("Data files")));
        pages.front()->close();
    }
};

QTEST_MAIN(AboutDialogTest)
#include "aboutdialog_test.moc"
