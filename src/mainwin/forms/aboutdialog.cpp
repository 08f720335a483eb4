/*
 * Builds the about box in code and turns its clicks and keys into calls on the functions of
 * aboutbox. The constructor creates the widgets, lays them out, connects them and last of all puts
 * the dialog's event filter on its children, so that F9 and F10 work whichever control has the
 * focus. The filter and the dialog's own keyPressEvent both end in handleKey. The tick box and the
 * shared button take their state from the shell's ProgramState once, at construction, and later
 * changes made through this box are copied to them by the handlers.
 */
#include "aboutdialog.h"
#include "pagewindow.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

#include "artwork.h"
#include "mainwin/aboutbox.h"
#include "records/formhelpers.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "timesheet/personalise.h"

namespace horavia {
namespace {

// A label that reads and behaves as a link: blue, underlined, a hand over it, opened by a
// click or, once it has the focus, by Space or Return.
class LinkLabel : public QLabel {
public:
    // The callback is called without a check, so it must not be empty. The two links below capture
    // the dialog, which is also their parent and so outlives them.
    LinkLabel(const QString& text, std::function<void()> open, QWidget* parent)
        : QLabel(text, parent), m_open(std::move(open))
    {
        QPalette blue = palette();
        blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
        setPalette(blue);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
        // A plain label takes no focus; this lets Tab and a click give it, and without it
        // keyPressEvent would not be reached from the keyboard.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the label does nothing, so a press can be called off by moving the
        // pointer away before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
        QLabel::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // The key stops here. Passed on to QLabel it would travel up to the dialog, where Return
        // presses the default OK button and closes the box. Key_Enter is the one on the number
        // pad.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_open();
            return;
        }
        QLabel::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

// The parent owns the label, so callers never delete it.
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLabel* heading(QWidget* parent, const char* name, const QString& text)
{
    QLabel* l = label(parent, name, text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// With CustomizeWindowHint only the listed decorations are asked for, so the title bar is
// requested without a close button; OK and Escape close the box.
AboutDialog::AboutDialog(Shell& shell, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_shell(shell)
{
    const ProgramState& state = shell.state();
    setObjectName(QStringLiteral("AboutFrm"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(programIcon());

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(splashPicture(QSize(200, 150)));
    image1->setAccessibleName(QStringLiteral("Horavia logo"));

    QLabel* label2 = heading(this, "Label2", QStringLiteral("Horavia"));
    QFont big = label2->font();
    // Scaled from the label's own font, so the name grows with the desktop's text size.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    label2->setFont(big);
    QLabel* label3 = label(this, "Label3", QStringLiteral("Time sheets and invoicing for small offices"));

    // Two blocks, each a heading, a line on what the page holds and its link.
    QLabel* label4 = heading(this, "Label4", QStringLiteral("User guide"));
    QLabel* label5 = label(this, "Label5",
                           QStringLiteral("Posting time and invoices, reports, backups,\nand the "
                                          "maintenance keys of this box"));
    // The page's file name serves both as the link's text and as the name openPage looks for.
    auto* label6 = new LinkLabel(
        qs(kGuidePage), [this] { openPage(kGuidePage); }, this);
    label6->setObjectName(QStringLiteral("Label6"));
    label6->setAccessibleDescription(QStringLiteral("Opens the user guide in the default browser"));
    QLabel* label7 = heading(this, "Label7", QStringLiteral("Read me"));
    QLabel* label8 = label(this, "Label8", QStringLiteral("Where this copy keeps its data files\nand settings"));
    auto* label10 = new LinkLabel(
        qs(kReadmePage), [this] { openPage(kReadmePage); }, this);
    label10->setObjectName(QStringLiteral("Label10"));
    label10->setAccessibleDescription(QStringLiteral("Opens the read-me page in the default browser"));

    QLabel* label1 = label(this, "Label1", qs(AboutVersionText()));
    // The visible text is the bare version, so the accessible name adds the word a screen reader
    // needs.
    label1->setAccessibleName(QStringLiteral("Version ") + label1->text());
    QLabel* label11 = label(this, "Label11", QStringLiteral("Operating System:"));
    QLabel* lblVersion = label(this, "lblVersion", qs(WindowsVersionName()));
    QLabel* label12 = label(this, "Label12", QStringLiteral("Program location:"));
    // Going through UTF-16 keeps folder names with non-ASCII letters intact on every platform.
    QLabel* lblLocation = label(this, "lblLocation",
                                QDir::toNativeSeparators(QString::fromStdU16String(state.ProgramFolder.u16string())));
    lblLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Caption and value are separate labels, so each value's accessible name repeats its caption,
    // as in "Program location:" followed by the folder.
    for (auto [caption, value] : {std::pair{label11, lblVersion}, std::pair{label12, lblLocation}})
        value->setAccessibleName(caption->text() + QLatin1Char(' ') + value->text());

    m_check1 = new QCheckBox(qs(kExactNameCaption), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setLayoutDirection(Qt::RightToLeft); // caption on the left of the box
    m_check1->setChecked(state.ExactNameOnly);
    auto* command1 = new QPushButton(QStringLiteral("?"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setAccessibleName(QStringLiteral("Explain the exact name option"));
    QFont bold = command1->font();
    bold.setBold(true);
    command1->setFont(bold);
    // The width is taken from the height to make a nearly square button: a hint 24 high gives a
    // width of 28.
    command1->setFixedWidth(command1->sizeHint().height() + 4);
    // In a dialog a push button is auto-default unless told otherwise: while focused it would take
    // over from OK as the button Return presses.
    command1->setAutoDefault(false);
    // A personalised machine is made shared again from here (or by F8 in an entry form).
    auto* cmdShared = new QPushButton(QStringLiteral("Make this machine &shared again"), this);
    cmdShared->setObjectName(QStringLiteral("cmdShared"));
    cmdShared->setAutoDefault(false);
    // On a machine that is not personalised the button exists but stays hidden, and the layout
    // leaves no room for it.
    cmdShared->setVisible(state.PersonalisedEmployee.has_value());
    auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setMinimumWidth(90);
    // The links take the focus too and come first; the box opens on OK so that Return closes it.
    cmdOK->setFocus(Qt::OtherFocusReason);

    auto* maker = new QGridLayout;
    maker->setHorizontalSpacing(28);
    maker->addWidget(label2, 0, 0, 1, 2);
    maker->addWidget(label3, 1, 0, 1, 2);
    // Row 2 holds no widget and is only the gap between the tag line and the two blocks.
    maker->setRowMinimumHeight(2, 10);
    maker->addWidget(label4, 3, 0);
    maker->addWidget(label5, 4, 0);
    maker->addWidget(label6, 5, 0, Qt::AlignLeft);
    maker->addWidget(label7, 3, 1);
    maker->addWidget(label8, 4, 1);
    maker->addWidget(label10, 5, 1, Qt::AlignLeft);
    // Row 6 is empty too and takes the spare height, which keeps the text rows together at the top
    // beside the picture.
    maker->setRowStretch(6, 1);
    auto* top = new QHBoxLayout;
    top->setSpacing(20);
    top->addWidget(image1, 0, Qt::AlignTop);
    top->addLayout(maker, 1);

    auto* system = new QGridLayout;
    system->setHorizontalSpacing(12);
    system->addWidget(label1, 0, 0, 1, 2);
    system->addWidget(label11, 1, 0);
    system->addWidget(lblVersion, 1, 1);
    system->addWidget(label12, 2, 0);
    system->addWidget(lblLocation, 2, 1);
    system->setColumnStretch(1, 1);

    auto* option = new QHBoxLayout;
    option->addWidget(m_check1);
    option->addWidget(command1);
    option->addStretch();
    option->addWidget(cmdShared);
    option->addWidget(cmdOK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(system);
    layout->addSpacing(6);
    layout->addLayout(option);
    // The dialog keeps to its size hint: it cannot be resized by hand, and it adjusts by itself
    // when the shared button is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked comes from the user's clicks and not from setChecked, so updating the tick after a
    // rebuild does not store the option a second time.
    connect(m_check1, &QCheckBox::clicked, this,
            [this](bool on) { SetExactNameOnly(m_shell.state(), m_shell.modal(), on); });
    connect(command1, &QPushButton::clicked, this,
            [this] { m_shell.modal().inform(kExactNameHelpText, kHelpTitle, MsgIcon::Information); });
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdShared, &QPushButton::clicked, this, [this, cmdShared] {
        ProgramState& st = m_shell.state();
        ModalService& modal = m_shell.modal();
        // The optional is tested first because the question dereferences it. Any answer but Yes
        // leaves the machine personalised.
        if (!st.PersonalisedEmployee ||
            modal.message({sharedAgainQuestion(*st.PersonalisedEmployee), "Personalise", MsgIcon::Question,
                           MsgButtons::YesNo, 1}) != MsgAnswer::Yes)
            return;
        // On failure the handler returns before the button is hidden, so the user can try again.
        const PersonaliseResult r = MakeMachineShared(st);
        if (r.outcome == PersonaliseOutcome::Failed) {
            modal.inform("The Horavia program could not be made shared again.\r\r" + r.error, "Message",
                         MsgIcon::Exclamation);
            return;
        }
        m_shell.lockMenus();
        m_shell.unlockMenus(); // the Reports menu is offered again
        cmdShared->hide();
        modal.inform(kSharedAgainText, "Done");
    });

    // Must stay after the last widget is created: findChildren lists only what exists now, and a
    // control added later would handle F9 and F10 without the filter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void AboutDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show centres the box; a later one leaves it where the user moved it.
    if (!m_centred) {
        m_centred = true;
        CentreForm(this);
    }
}

// Returns true when the key was used up, and both callers then keep it from going any further.
bool AboutDialog::handleKey(int key)
{
    if (key == Qt::Key_F9) {
        ShowMarkedItemsAgain(m_shell.state(), m_shell.modal());
        return true;
    }
    if (key == Qt::Key_F10) {
        // The list files are in the data folder, the current directory.
        RunListRebuild(m_shell.state(), m_shell.modal(), std::filesystem::path());
        // The rebuild may have switched ExactNameOnly on, so the tick box has to be brought into
        // line.
        m_check1->setChecked(m_shell.state().ExactNameOnly);
        return true;
    }
    return false;
}

void AboutDialog::keyPressEvent(QKeyEvent* event)
{
    // Other keys go to QDialog, which gives Escape and Return their usual meaning.
    if (!handleKey(event->key()))
        QDialog::keyPressEvent(event);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The type test must come before the cast. Returning true also stops the key from moving up
    // from the control to the dialog, where keyPressEvent would run the action again.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::openPage(const char* page)
{
    const BundledPage found = FindBundledPage(m_shell.state(), page);
    if (!found.missingText.empty()) {
        m_shell.modal().inform(found.missingText, kNotFoundTitle, MsgIcon::Exclamation);
        return;
    }
    openBundledPage(found.path, this);
}

void execAbout(Shell& shell)
{
    // The box lives on the stack and exec returns once it is closed, so the shell reference it
    // holds need only last for this call.
    AboutDialog box(shell, shell.dialogParent());
    box.exec();
}

} // namespace horavia
