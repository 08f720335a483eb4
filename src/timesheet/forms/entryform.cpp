#include "entryform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include "batchpanel.h"
#include "records/clock.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/formhelpers.h"
#include "records/itemtext.h"
#include "records/text.h"
#include "timesheet/choosers.h"
#include "timesheet/personalise.h"
#include "timesheet/posting.h"

namespace horavia {
namespace {

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(b->text());
    b->setAutoDefault(false);
    return b;
}

QComboBox* chooser(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    c->setMinimumWidth(190);
    c->setMaxVisibleItems(20);
    return c;
}

// Focus changes the user makes inside the form; not those of a window coming or going.
bool movedByUser(const QFocusEvent* e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

// Tab, Return (sent on as Tab), a click or a shortcut: the user left the box.
bool leftByKeyOrMouse(const QFocusEvent* e)
{
    switch (e->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

} // namespace

int chosenNumber(const QComboBox* chooser)
{
    return chooser->currentIndex() < 0 ? 0 : ItemNumber(ss(chooser->currentData().toString()));
}

EntryForm::EntryForm(Shell& shell, const ListFormHooks& hooks, EntryFormKind kind, Reopen reopen)
    : m_shell(shell), m_hooks(hooks), m_kind(kind), m_reopen(std::move(reopen))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed-size child without minimise, maximise or close box: "Close" closes it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_dateBox = new QLineEdit(this);
    m_dateBox->setObjectName(QStringLiteral("Text1"));
    m_employee = chooser(this, "Combo1");
    m_client = chooser(this, "Combo2");
    m_category = chooser(this, "Combo3");
    m_job = chooser(this, "Combo4");
    m_addEmployee = button(this, "CmdAddEmployee", "Add/Amend");
    m_addClient = button(this, "CmdAddClient", "Add/Amend");
    m_addCategory = button(this, "CmdAddCategory", "Add/Amend");
    m_addJob = button(this, "CmdAddJob", "Add/Amend");
    m_clear = button(this, "CmdClear", "Clear");
    m_next = button(this, "CmdNext", "Next");
    m_save = button(this, "CmdSave", kind == EntryFormKind::Invoice ? "Post Invoice" : "Post Timesheet");
    m_close = button(this, "cmdClose", "Close");
    m_posted = new QLabel(this);
    m_posted->setObjectName(QStringLiteral("lblPosted"));
    m_posted->setWordWrap(true);
    m_posted->setMinimumHeight(2 * m_posted->fontMetrics().lineSpacing()); // room kept in the fixed form

    m_dateBox->installEventFilter(this);
    m_employee->installEventFilter(this);
    m_addJob->installEventFilter(this);
    selectAllOnEntry(m_dateBox);
    moveOnWithReturn({m_dateBox, m_employee, m_client, m_category, m_job});

    connect(m_employee, &QComboBox::currentIndexChanged, this, &EntryForm::chooseEmployee);
    connect(m_client, &QComboBox::currentIndexChanged, this,
            [this] { m_session.clientNo = chosenNumber(m_client); });
    connect(m_category, &QComboBox::currentIndexChanged, this,
            [this] { m_session.categoryNo = chosenNumber(m_category); });
    connect(m_job, &QComboBox::currentIndexChanged, this, [this] { m_session.jobNo = chosenNumber(m_job); });
    connect(m_next, &QPushButton::clicked, this, &EntryForm::next);
    connect(m_clear, &QPushButton::clicked, this, &EntryForm::clearBatch);
    connect(m_save, &QPushButton::clicked, this, &EntryForm::post);
    connect(m_close, &QPushButton::clicked, this, &EntryForm::closeForm);
    connect(m_addEmployee, &QPushButton::clicked, this, [this] { openList(m_hooks.openEmployees); });
    connect(m_addClient, &QPushButton::clicked, this, [this] { openList(m_hooks.openClients); });
    connect(m_addCategory, &QPushButton::clicked, this, [this] { openList(m_hooks.openCategories); });
    connect(m_addJob, &QPushButton::clicked, this, &EntryForm::addJob);
}

void EntryForm::addChooserRow(QGridLayout* grid, int row, const QString& label, QComboBox* chooser,
                              QPushButton* addButton)
{
    auto* l = new QLabel(label, this);
    labelFor(l, chooser);
    addButton->setAccessibleName(QStringLiteral("Add/Amend ") + label);
    grid->addWidget(l, row, 0);
    grid->addWidget(chooser, row, 1);
    grid->addWidget(addButton, row, 2);
}

void EntryForm::moveOnWithReturn(std::initializer_list<QWidget*> controls)
{
    for (QWidget* c : controls)
        EnterAsTab(c);
}

void EntryForm::selectAllOnEntry(QWidget* control)
{
    control->installEventFilter(this);
    control->setProperty("selectAllOnEntry", true);
}

void EntryForm::finishLayout(QGridLayout* left, int buttonRow)
{
    auto* buttons = new QHBoxLayout;
    // Next first: after the last box of a line, Tab reaches it before Clear, as on screen.
    for (QPushButton* b : {m_next, m_clear, m_save, m_close})
        buttons->addWidget(b);
    left->addLayout(buttons, buttonRow, 0, 1, 3);
    left->addWidget(m_posted, buttonRow + 1, 0, 1, 3);
    left->setRowStretch(buttonRow - 1, 1);

    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left);
    outer->addWidget(m_panel, 0, Qt::AlignTop);
    m_panel->onCommentEdited([this](int row, const QString& text) { m_session.batch.setComment(row, ss(text)); });
    setFixedSize(sizeHint());
}

QWidget* EntryForm::open()
{
    ProgramState& state = m_shell.state();
    state.ActiveEntryForm = m_kind;
    m_shell.lockMenus();
    DefaultEntryDate(m_session.date, m_shell.clock().today());
    m_dateBox->setText(qs(m_session.date.dateText));
    m_session.batch.clear();

    const LoadedChoosers loaded = LoadChoosers(state);
    if (loaded.status == FileStatus::InUse) {
        // Only reached while the form opens, before anything can be typed into it.
        m_shell.modal().inform(
            "Someone else is already using a file required by the start up screen. Wait a few seconds and try "
            "again.\r\rFile: " + fileShown(loaded.file),
            "Message");
        Shell& shell = m_shell;
        m_unloaded = true;
        delete this;
        shell.endProgram();
        return nullptr;
    }
    if (loaded.status == FileStatus::Failed) {
        // A cut-short chooser would pass for the whole list.
        m_shell.modal().inform("The lists could not be read in full.\r\rFile: " +
                                   fileShown(loaded.file) + "\r" + loaded.error,
                               "Message", MsgIcon::Exclamation);
    }
    fill(m_client, loaded.items.clients);
    fill(m_category, loaded.items.categories);
    fill(m_employee, loaded.items.employees);
    fill(m_job, loaded.items.jobs);
    if (state.PersonalisedEmployee && m_employee->count() > 0)
        m_employee->setCurrentIndex(0);
    setNoJob();
    m_session.batch.clear();
    m_panel->showBatch(m_session.batch);
    applyBatchState();

    QWidget* shown = m_shell.addChildWindow(this);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Closed only through its own "Close": no minimise, maximise or close box.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->setFixedSize(sub->sizeHint());
        sub->show();
    }
    CentreForm(shown);
    m_dateBox->setFocus(Qt::OtherFocusReason);
    return this;
}

void EntryForm::fill(QComboBox* chooser, const std::vector<std::string>& items)
{
    const QSignalBlocker block(chooser);
    chooser->clear();
    for (const std::string& item : items)
        chooser->addItem(qs(item.size() > 30 ? ItemName(item) : item), qs(item));
    chooser->setCurrentIndex(-1); // nothing is chosen until the user chooses
}

std::string EntryForm::itemOf(const QComboBox* chooser)
{
    return chooser->currentIndex() < 0 ? std::string() : ss(chooser->currentData().toString());
}

void EntryForm::setNoJob()
{
    const int i = m_job->findData(qs(kNoJobItem));
    m_job->setCurrentIndex(i);
    m_session.jobNo = chosenNumber(m_job);
}

void EntryForm::chooseEmployee(int index)
{
    const int number = chosenNumber(m_employee);
    if (number != 0 && !employeeChosen(number)) {
        const QSignalBlocker block(m_employee);
        m_employee->setCurrentIndex(m_employeeIndex);
        return;
    }
    m_session.employeeNo = number;
    m_employeeIndex = index;
}

QWidget* EntryForm::fieldWidget(EntryField field) const
{
    switch (field) {
    case EntryField::DateBox: return m_dateBox;
    case EntryField::EmployeeChooser: return m_employee;
    case EntryField::ClientChooser: return m_client;
    case EntryField::CategoryChooser: return m_category;
    default: return nullptr;
    }
}

void EntryForm::focusField(EntryField field)
{
    if (QWidget* w = fieldWidget(field))
        w->setFocus(Qt::OtherFocusReason);
}

bool EntryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched->property("selectAllOnEntry").toBool()) {
        // After the click that gave the focus has placed the cursor.
        auto* w = static_cast<QWidget*>(watched);
        QTimer::singleShot(0, w, [w] {
            if (w->hasFocus())
                SelectAllText(w);
        });
    } else if (event->type() == QEvent::FocusOut && movedByUser(static_cast<QFocusEvent*>(event))) {
        if (watched == m_dateBox)
            dateBoxLeft(static_cast<QFocusEvent*>(event));
        else if (watched == m_addJob)
            refreshJobs();
    } else if (event->type() == QEvent::KeyPress && watched == m_employee &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_F8) {
        personalise();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EntryForm::dateBoxLeft(const QFocusEvent* event)
{
    if (m_unloaded)
        return;
    if (leftByKeyOrMouse(event)) {
        checkDateBox();
        return;
    }
    // The focus also leaves when the form is being thrown away (Refresh, the main window
    // refusing to close): look again once that has run, and check only a form still in use.
    QTimer::singleShot(0, this, [this] {
        if (!m_unloaded && isVisible() && !m_dateBox->hasFocus())
            checkDateBox();
    });
}

void EntryForm::checkDateBox()
{
    m_session.date.dateText = ss(m_dateBox->text());
    switch (CheckDateBox(m_session.date, m_shell.modal())) {
    case DateBoxFocus::StayInBox:
        QTimer::singleShot(0, m_dateBox, [this] { m_dateBox->setFocus(Qt::OtherFocusReason); });
        break;
    case DateBoxFocus::EmployeeChooser:
        QTimer::singleShot(0, m_employee, [this] { m_employee->setFocus(Qt::OtherFocusReason); });
        break;
    case DateBoxFocus::AsMoved: break;
    }
}

void EntryForm::applyBatchState()
{
    const BatchState state = m_session.batch.state();
    const bool empty = state == BatchState::Empty;
    m_dateBox->setEnabled(empty);
    batchChooser()->setEnabled(empty);
    m_addEmployee->setEnabled(empty && !m_shell.state().PersonalisedEmployee);
    m_addClient->setEnabled(empty);
    m_addCategory->setEnabled(empty);
    m_next->setEnabled(state != BatchState::Full);
}

void EntryForm::next()
{
    const AddLineResult r = addLine();
    if (r.added) {
        m_panel->showBatch(m_session.batch);
        applyBatchState();
        lineAdded();
    }
    focusField(r.focus);
}

void EntryForm::emptied(bool posted)
{
    m_panel->showBatch(m_session.batch);
    applyBatchState();
    batchEmptied(posted);
    m_shell.unlockMenus(); // the form stays open
}

void EntryForm::clearBatch()
{
    m_session.batch.clear();
    emptied(false);
}

void EntryForm::post()
{
    PostReport report;
    const PostOutcome outcome = PostBatch(m_session.batch, m_shell.state(), m_shell.modal(),
                                          [this](int n) { return recordFor(n); }, &report);
    // A posting that went through says so: silence looked like nothing had happened.
    if (report.lines > 0)
        m_posted->setText(QStringLiteral("%1 %2 posted to %3")
                              .arg(report.lines)
                              .arg(report.lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                              .arg(qs(displayPath(report.file))));
    // A posting stopped part-way leaves the panel and every control as they were.
    if (outcome == PostOutcome::Posted)
        emptied(true);
    else if (outcome == PostOutcome::Refused)
        focusRefusedComment();
}

void EntryForm::focusRefusedComment()
{
    const int n = m_session.batch.firstUnstorableComment();
    if (QLineEdit* cell = n > 0 ? m_panel->cell(BatchPanel::Field::Comment, n) : nullptr)
        cell->setFocus(Qt::OtherFocusReason);
}

void EntryForm::openList(const std::function<void()>& hook)
{
    // The list form reopens a fresh entry form when it closes.
    const std::function<void()> open = hook;
    if (closeForm() && open)
        open();
}

void EntryForm::addJob()
{
    const int refreshesBefore = m_jobRefreshes;
    if (m_hooks.execJobs)
        m_hooks.execJobs(this);
    // Back from the job list the focus leaves the button, which reloads the jobs. When
    // the list did not move it, or no focus event came (window not active), do both here.
    if (m_addJob->hasFocus()) {
        QWidget* target = m_employee->isEnabled() ? static_cast<QWidget*>(m_employee) : m_client;
        target->setFocus(Qt::OtherFocusReason);
    }
    if (m_jobRefreshes == refreshesBefore)
        refreshJobs();
}

void EntryForm::refreshJobs()
{
    ++m_jobRefreshes;
    FileStatus status = FileStatus::Ok;
    std::string error;
    if (const auto jobs = RefreshJobs(&status, &error)) {
        fill(m_job, *jobs);
        setNoJob();
        return;
    }
    // The chooser keeps the jobs read before; the user is told it may lack the newest.
    if (status == FileStatus::InUse)
        m_shell.modal().inform(postingInUseText("jobnames.dat"), "Message");
    else
        m_shell.modal().inform("The job list could not be read again.\r\rFile: " + fileShown("jobnames.dat") +
                                   "\r" + error,
                               "Message", MsgIcon::Exclamation);
}

void EntryForm::personalise()
{
    ProgramState& state = m_shell.state();
    ModalService& modal = m_shell.modal();
    const bool shared = !state.PersonalisedEmployee;
    const std::string employee = shared ? itemOf(m_employee) : *state.PersonalisedEmployee;
    if (shared && trimSpaces(employee).empty())
        return;
    // F8 sits beside keys used every day: nothing changes without a Yes. On a personalised
    // machine F8 offers the way back.
    const std::string question =
        shared ? personaliseQuestion(ItemName(employee)) : sharedAgainQuestion(employee);
    if (modal.message({question, "Personalise", MsgIcon::Question, MsgButtons::YesNo, 1}) != MsgAnswer::Yes)
        return;
    // The form reopens afresh: lines typed so far are posted or discarded first.
    if (!settleBatch())
        return;
    const PersonaliseResult r = shared ? PersonaliseMachine(state, kKeyF8, employee) : MakeMachineShared(state);
    if (r.outcome == PersonaliseOutcome::Ignored)
        return;
    Shell& shell = m_shell;
    if (r.outcome == PersonaliseOutcome::Failed) {
        shell.modal().message({std::string(shared ? "The Horavia program could not be personalised to this machine."
                                                  : "The Horavia program could not be made shared again.") +
                                   "\r\r" + r.error,
                               "Message", MsgIcon::Exclamation, MsgButtons::Ok, 0});
        return;
    }
    shell.lockMenus();
    shell.unlockMenus(); // the Reports menu follows the change
    const Reopen reopen = m_reopen;
    closeForm();
    if (reopen)
        reopen();
    shell.modal().inform(shared ? "The Horavia program is now personalised to this machine." : kSharedAgainText,
                         "Done");
}

bool EntryForm::closeForm()
{
    // Inside the frame the form sits in a sub-window, which closes the form with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub->close();
    return close();
}

bool EntryForm::settleBatch()
{
    const int lines = m_session.batch.count();
    if (lines == 0)
        return true;
    const bool invoice = m_kind == EntryFormKind::Invoice;
    const std::string what = lines == 1 ? "1 line" : std::to_string(lines) + " lines";
    MessageRequest question{"This " + std::string(invoice ? "invoice" : "timesheet") + " has " + what +
                                " that " + (lines == 1 ? "is" : "are") +
                                " not posted.\n\nPost them now, discard them, or cancel and go back to the form?",
                            ss(windowTitle()),
                            MsgIcon::Question,
                            MsgButtons::YesNoCancel,
                            0,
                            {"Post", "Discard", "Cancel"}};
    switch (m_shell.modal().message(question)) {
    case MsgAnswer::Yes:
        post();
        // A posting that stopped part-way has told why and keeps the rest.
        return m_session.batch.count() == 0;
    case MsgAnswer::No:
        // Discarded now, so a close that follows (F8, a list) does not ask a second time.
        clearBatch();
        return true;
    default:
        return false;
    }
}

void EntryForm::closeEvent(QCloseEvent* event)
{
    if (!m_unloaded) {
        // Typed lines are never dropped without the user's word: Close, Refresh, File > Exit
        // and the main window's close box all come through here.
        if (!settleBatch()) {
            event->ignore();
            return;
        }
        m_unloaded = true;
        hide();
        m_shell.unlockMenus();
    }
    event->accept();
}

} // namespace horavia
