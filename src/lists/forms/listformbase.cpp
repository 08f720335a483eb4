/*
 * Gives the list forms their common behaviour: building named widgets, telling the user how loads,
 * picks and saves went, printing, and closing. A derived form passes its results here and supplies
 * refusedBox, through which a refused save finds the box to focus. Messages, printer setup and
 * preview go through the shell's modal service. Closing by button or by the window itself ends in
 * closeEvent, which runs the close callback once.
 */
#include "listformbase.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "lists/listkinds.h"
#include "records/formhelpers.h"
#include "records/records.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"

namespace horavia::lists {
namespace {

// Chooser items end in their record number, 81 spaces after the name; the popup shows
// the names only, so it neither widens to fit nor shows a ragged column of numbers.
class NameOnlyDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Changes only what the popup paints; the item's text keeps its number, which the forms read
    // when an item is picked.
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return value.toString().left(static_cast<qsizetype>(kNameWidth)).trimmed();
    }
};

} // namespace

ListFormBase::ListFormBase(Shell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    // The form is deleted after it closes, so pointers to it must not be used from then on.
    setAttribute(Qt::WA_DeleteOnClose);
}

void ListFormBase::finish()
{
    // Sent before the close, while the form is certain to exist. Inside an MDI frame the frame is
    // closed, taking the form with it; otherwise the top-level window is.
    emit closedByButton();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        window()->close();
}

namespace {

// Below the message: which file, and what the system said. Waiting helps only a file in use.
std::string fileLines(const char* file, const std::string& error = {})
{
    std::error_code ec;
    // The error_code overload avoids an exception while a failure is being reported; the name as
    // given then stands in.
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    return "\r\rFile: " + displayPath(ec ? std::filesystem::path(file) : full) + (error.empty() ? "" : "\r" + error);
}

} // namespace

// Tells the user about each outcome that needs words and returns whether the form may close. That
// answer comes from the result itself, not from which message was shown.
bool ListFormBase::acceptSave(const SaveResult& result, const char* file)
{
    if (result.outcome == SaveResult::Outcome::InUse)
        reportInUse(kInUseSaving, file);
    // Without a word the open form would look much like a save that went through.
    if (result.outcome == SaveResult::Outcome::Failed)
        m_shell.modal().inform("The list could not be saved." + fileLines(file, result.error), kMessageTitle,
                               MsgIcon::Exclamation);
    if (result.outcome == SaveResult::Outcome::Unknown)
        m_shell.modal().inform(result.refusal, kMessageTitle, MsgIcon::Exclamation);
    if (result.outcome == SaveResult::Outcome::Refused) {
        m_shell.modal().inform(result.refusal, kMessageTitle);
        // Done after the message has been dismissed, so the focus lands in the refused box and is
        // not taken by the dialog.
        if (QLineEdit* box = refusedBox(result.refusedBox))
            box->setFocus(Qt::OtherFocusReason);
    }
    return result.closesForm();
}

void ListFormBase::reportLoad(FileStatus status, const char* inUseText, const char* file, const std::string& error)
{
    if (status == FileStatus::InUse)
        reportInUse(inUseText, file);
    else if (status == FileStatus::Failed)
        m_shell.modal().inform("The list could not be read in full." + fileLines(file, error), kMessageTitle,
                               MsgIcon::Exclamation);
}

void ListFormBase::reportPickFailed(FileStatus status, const char* file, const std::string& error)
{
    if (status == FileStatus::InUse)
        reportInUse(kInUseSaving, file);
    else if (status == FileStatus::Failed)
        m_shell.modal().inform("The item picked could not be read." + fileLines(file, error), kMessageTitle,
                               MsgIcon::Exclamation);
}

bool ListFormBase::printDocument(const PrintDocument& document)
{
    auto target = m_shell.modal().printerSetup(document.landscape);
    // No target means there is no printer to print to, and nothing is sent or reported.
    if (!target)
        return false;
    const BusyGuard busy(m_shell.modal());
    const PrintOutcome outcome = target->print(document);
    // The error and the printed flag are separate: an error is told to the user, but the caller
    // gets the flag.
    if (outcome.errorNumber != 0)
        m_shell.modal().inform("Error: " + std::to_string(outcome.errorNumber) + " " + outcome.description,
                               kProgramTitle);
    return outcome.printed;
}

QPushButton* ListFormBase::addPreviewButton()
{
    QPushButton* preview = addButton("CmdPreview", "Pre&view");
    preview->setAccessibleName(QStringLiteral("Preview the full list"));
    return preview;
}

void ListFormBase::previewDocument(const PrintDocument& document)
{
    m_shell.modal().printPreview(document);
}

void ListFormBase::reportInUse(const char* text, const char* file)
{
    m_shell.modal().inform(text + fileLines(file), kMessageTitle);
}

QLabel* ListFormBase::addLabel(const char* name, const char* text)
{
    auto* label = new QLabel(qs(text), this);
    label->setObjectName(qs(name));
    return label;
}

QLineEdit* ListFormBase::addTextBox(const char* name, int maxLength)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(qs(name));
    // With 0 the box keeps Qt's own default limit, which is what the rate boxes use.
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    return box;
}

QComboBox* ListFormBase::addChooser(const char* name)
{
    auto* chooser = new QComboBox(this);
    chooser->setObjectName(qs(name));
    // Items carry their record number far to the right; show the names, not the tail.
    chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    chooser->setMinimumContentsLength(30);
    // Each chooser gets its own delegate, which is deleted along with it.
    chooser->setItemDelegate(new NameOnlyDelegate(chooser));
    return chooser;
}

QPushButton* ListFormBase::addButton(const char* name, const char* caption)
{
    auto* button = new QPushButton(qs(caption), this);
    button->setObjectName(qs(name));
    button->setAutoDefault(false);
    return button;
}

void ListFormBase::restorePick(QComboBox* chooser, int previous)
{
    // Signals are blocked so that putting the old index back does not look like a new choice; -1
    // leaves nothing selected.
    const QSignalBlocker block(chooser);
    chooser->setCurrentIndex(previous);
}

void ListFormBase::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (m_closed)
        return;
    // Set before the callback runs, so a second close event, even one caused by the callback, does
    // not call it again.
    m_closed = true;
    if (m_onClose)
        m_onClose();
}

} // namespace horavia::lists
