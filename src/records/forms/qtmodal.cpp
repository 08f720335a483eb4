#include "qtmodal.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "formkit.h"
#include "printrenderer.h"

namespace horavia {
namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    MsgAnswer answer;
};

std::vector<ButtonChoice> buttonsFor(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok: return {{QMessageBox::Ok, MsgAnswer::Ok}};
    case MsgButtons::OkCancel: return {{QMessageBox::Ok, MsgAnswer::Ok}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::YesNo: return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}};
    case MsgButtons::YesNoCancel:
        return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No},
                {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::RetryCancel:
        return {{QMessageBox::Retry, MsgAnswer::Retry}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, MsgAnswer::Abort}, {QMessageBox::Retry, MsgAnswer::Retry},
                {QMessageBox::Ignore, MsgAnswer::Ignore}};
    }
    return {{QMessageBox::Ok, MsgAnswer::Ok}};
}

QMessageBox::Icon iconFor(MsgIcon i)
{
    switch (i) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString filterFor(const FileDialogRequest& r)
{
    if (r.filterPattern.empty())
        return {};
    return qs(r.filterName) + QStringLiteral(" (") + qs(r.filterPattern) + QStringLiteral(")");
}

// A name typed without an extension gets the one the filter asks for ("time01" is time01.hvt).
void setDefaultSuffix(QFileDialog& dialog, const FileDialogRequest& r)
{
    const QString pattern = qs(r.filterPattern);
    if (pattern.startsWith(QStringLiteral("*.")) && !pattern.mid(2).contains(QLatin1Char('*')) &&
        !pattern.contains(QLatin1Char(';')))
        dialog.setDefaultSuffix(pattern.mid(2));
}

// Qt's own dialog accepts a name in a folder that does not exist; the common dialog it
// stands in for refuses it and stays open, so the caller never gets a path it cannot open.
class PathCheckingFileDialog final : public QFileDialog {
public:
    PathCheckingFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                           bool pathMustExist)
        : QFileDialog(parent, title, folder, filter), m_pathMustExist(pathMustExist)
    {
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (m_pathMustExist && !chosen.isEmpty()) {
            const QFileInfo file(chosen.front());
            if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
                QMessageBox::warning(
                    this, windowTitle(),
                    QDir::toNativeSeparators(file.filePath()) +
                        QStringLiteral("\nThe folder does not exist.\nCheck the folder and try again."));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool m_pathMustExist;
};

constexpr const char* kNoPrinterText =
    "No printer is installed on this computer. Would you like to see the print preview, from which the printout "
    "can be saved as a PDF file?";

// The document drawn by the same renderer on the chosen printer's pages, with a way to
// keep it as a PDF where no printer is at hand. Without a printer only the PDF is offered.
bool showPreview(const PrintDocument& document, QPrinter& printer, QWidget* parent, bool canPrint = true)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    auto* preview = new QPrintPreviewWidget(&printer, &dialog);
    preview->setAccessibleName(QStringLiteral("Preview"));
    QObject::connect(preview, &QPrintPreviewWidget::paintRequested, &dialog,
                     [&document](QPrinter* p) { renderDocument(document, *p); });
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* print =
        canPrint ? buttons->addButton(QStringLiteral("Print"), QDialogButtonBox::AcceptRole) : nullptr;
    QPushButton* pdf = buttons->addButton(QStringLiteral("Save as PDF..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    (print ? print : pdf)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(pdf, &QPushButton::clicked, &dialog, [&dialog, &document, &printer] {
        QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Save as PDF"),
                                                    qs(document.title) + QStringLiteral(".pdf"),
                                                    QStringLiteral("PDF files (*.pdf)"));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        // On the paper the preview shows.
        const PrintOutcome outcome = printToPdf(document, path, printer.pageLayout().pageSize());
        if (!outcome.printed) {
            QMessageBox::warning(&dialog, QStringLiteral("Horavia"),
                                 QStringLiteral("The PDF could not be written: ") + qs(outcome.description));
            return;
        }
        dialog.reject(); // kept as a file; nothing more to print
    });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(preview);
    layout->addWidget(buttons);
    dialog.resize(900, 700);
    preview->fitToWidth();
    return dialog.exec() == QDialog::Accepted;
}

class QtPrintTarget final : public PrintTarget {
public:
    QtPrintTarget(std::shared_ptr<QPrinter> printer, QWidget* parent) : m_printer(std::move(printer)), m_parent(parent)
    {
    }
    PrintOutcome print(const PrintDocument& document) override { return renderDocument(document, *m_printer); }
    bool preview(const PrintDocument& document) override { return showPreview(document, *m_printer, m_parent); }

private:
    std::shared_ptr<QPrinter> m_printer;
    QPointer<QWidget> m_parent;
};

// Where no printer is installed: the print preview alone, so the printout can still be
// kept as a PDF. Nothing is ever sent anywhere.
class PreviewOnlyTarget final : public PrintTarget {
public:
    PreviewOnlyTarget(bool landscape, QWidget* parent) : m_parent(parent)
    {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        // The paper of the user's country, as a printer installed there would offer.
        const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
        m_printer.setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
        m_printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    PrintOutcome print(const PrintDocument& document) override
    {
        if (!m_previewed) {
            // Callers print under the hourglass; the preview waits for the user.
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            preview(document);
            QApplication::restoreOverrideCursor();
        }
        return PrintOutcome{false, 0, {}};
    }
    bool preview(const PrintDocument& document) override
    {
        m_previewed = true;
        showPreview(document, m_printer, m_parent, false);
        return false; // there is no printer to send it to
    }

private:
    QPrinter m_printer{QPrinter::HighResolution};
    QPointer<QWidget> m_parent;
    bool m_previewed = false;
};

} // namespace

MsgAnswer QtModalService::message(const MessageRequest& request)
{
    QMessageBox box(iconFor(request.icon), qs(request.title), qs(request.text), QMessageBox::NoButton, m_parent);
    const auto choices = buttonsFor(request.buttons);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        QPushButton* b = box.addButton(choices[i].button);
        if (i < request.captions.size())
            b->setText(qs(request.captions[i]));
    }
    const std::size_t def = static_cast<std::size_t>(std::max(0, request.defaultButton));
    if (def < choices.size())
        box.setDefaultButton(choices[def].button);
    box.setAccessibleName(qs(request.title));
    box.setAccessibleDescription(qs(request.text));
    const int result = box.exec();
    for (const auto& choice : choices)
        if (result == choice.button)
            return choice.answer;
    // Closed by Escape or the title bar: the cancelling answer.
    return choices.size() == 1 ? choices.front().answer : MsgAnswer::Cancel;
}

std::optional<std::string> QtModalService::openFile(const FileDialogRequest& request)
{
    QFileDialog dialog(m_parent, qs(request.title), qs(request.initialFolder), filterFor(request));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setDefaultSuffix(dialog, request);
    if (!request.initialName.empty())
        dialog.selectFile(qs(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The system's own form of the name (backslashes on Windows): messages show it to the user.
    return ss(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

std::optional<std::string> QtModalService::saveFile(const FileDialogRequest& request)
{
    PathCheckingFileDialog dialog(m_parent, qs(request.title), qs(request.initialFolder), filterFor(request),
                                  request.pathMustExist);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    setDefaultSuffix(dialog, request);
    if (!request.initialName.empty())
        dialog.selectFile(qs(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The system's own form of the name (backslashes on Windows): messages show it to the user.
    return ss(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

std::unique_ptr<PrintTarget> QtModalService::printerSetup(bool landscape)
{
    // Without any printer the set-up dialog has nothing to choose (on Windows it does not
    // even open); say so and offer the preview, where the printout can be saved as a PDF.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        if (message(MessageRequest{kNoPrinterText, "Horavia", MsgIcon::Information, MsgButtons::YesNo, 0}) !=
            MsgAnswer::Yes)
            return nullptr;
        return std::make_unique<PreviewOnlyTarget>(landscape, m_parent);
    }
    // One printer for the whole run: the printer chosen in the dialog stays the one the
    // program prints on, and the next dialog proposes it again.
    if (!m_printer)
        m_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(m_printer.get(), m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return std::make_unique<QtPrintTarget>(m_printer, m_parent);
}

void QtModalService::beginBusy()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtModalService::endBusy()
{
    QApplication::restoreOverrideCursor();
}

void QtModalService::pumpEvents()
{
    QApplication::processEvents();
}

} // namespace horavia
