#include "qtmodal.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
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

QString filterEntry(const std::string& name, const std::string& pattern)
{
    return qs(name) + QStringLiteral(" (") + qs(pattern) + QStringLiteral(")");
}

QString filterFor(const FileDialogRequest& r)
{
    if (r.filterPattern.empty())
        return {};
    QString filter = filterEntry(r.filterName, r.filterPattern);
    for (const auto& [name, pattern] : r.moreFilters)
        filter += QStringLiteral(";;") + filterEntry(name, pattern);
    return filter;
}

// "*.xlsx" gives "xlsx"; nothing for a pattern that names no single extension.
QString suffixOf(const std::string& pattern)
{
    const QString p = qs(pattern);
    const QString rest = p.mid(2);
    if (!p.startsWith(QStringLiteral("*.")) || rest.isEmpty() || rest.contains(QLatin1Char('*')) ||
        rest.contains(QLatin1Char(';')) || rest.contains(QLatin1Char(' ')))
        return {};
    return rest;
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

    // A name typed without an extension gets the one of the file type chosen (a suffix per
    // name filter, in their order).
    void setSuffixes(std::vector<QString> suffixes)
    {
        m_suffixes = std::move(suffixes);
        if (!m_suffixes.empty())
            setDefaultSuffix(m_suffixes.front());
    }

    void accept() override
    {
        const auto type = nameFilters().indexOf(selectedNameFilter());
        if (type >= 0 && static_cast<std::size_t>(type) < m_suffixes.size())
            setDefaultSuffix(m_suffixes[static_cast<std::size_t>(type)]);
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
    std::vector<QString> m_suffixes;
};

constexpr const char* kNoPrinterText =
    "No printer is installed on this computer. Would you like to see the print preview, from which the printout "
    "can be saved as a PDF file?";

// Where no printer is at hand: the document drawn by the same renderer on the local paper,
// with a way to keep it as a PDF.
void showPdfPreview(const PrintDocument& document, QPrinter& printer, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    auto* preview = new QPrintPreviewWidget(&printer, &dialog);
    preview->setAccessibleName(QStringLiteral("Preview"));
    QObject::connect(preview, &QPrintPreviewWidget::paintRequested, &dialog,
                     [&document](QPrinter* p) { renderDocument(document, *p); });
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* pdf = buttons->addButton(QStringLiteral("Save as PDF..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    pdf->setDefault(true);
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
    dialog.exec();
}

// The printer chosen in the set-up dialog: what is printed goes straight to it.
class QtPrintTarget final : public PrintTarget {
public:
    explicit QtPrintTarget(std::shared_ptr<QPrinter> printer) : m_printer(std::move(printer)) {}
    PrintOutcome print(const PrintDocument& document) override { return renderDocument(document, *m_printer); }

private:
    std::shared_ptr<QPrinter> m_printer;
};

// The paper of the user's country, as a printer installed there would offer.
QPageSize localPaper()
{
    const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

// Where no printer is installed: the print preview alone, so the printout can still be
// kept as a PDF. Nothing is ever sent anywhere.
class PreviewOnlyTarget final : public PrintTarget {
public:
    PreviewOnlyTarget(bool landscape, QWidget* parent) : m_parent(parent)
    {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setPageSize(localPaper());
        m_printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    PrintOutcome print(const PrintDocument& document) override
    {
        // Callers print under the hourglass; the preview waits for the user.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        showPdfPreview(document, m_printer, m_parent);
        QApplication::restoreOverrideCursor();
        return PrintOutcome{false, 0, {}}; // there is no printer to send it to
    }

private:
    QPrinter m_printer{QPrinter::HighResolution};
    QPointer<QWidget> m_parent;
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
    if (!request.moreFilters.empty()) {
        std::vector<QString> suffixes{suffixOf(request.filterPattern)};
        for (const auto& more : request.moreFilters)
            suffixes.push_back(suffixOf(more.second));
        dialog.setSuffixes(std::move(suffixes));
    } else {
        setDefaultSuffix(dialog, request);
    }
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
    return std::make_unique<QtPrintTarget>(m_printer);
}

void QtModalService::printPreview(const PrintDocument& document)
{
    // The printer the program prints on, so the preview shows its paper and its Print
    // button sends it there; without any printer, a PDF on the local paper.
    std::shared_ptr<QPrinter> printer;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(localPaper());
    } else {
        if (!m_printer)
            m_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer = m_printer;
    }
    printer->setPageOrientation(document.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog dialog(printer.get(), m_parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("Print Preview - ") + qs(document.title));
    dialog.setAccessibleName(QStringLiteral("Print Preview"));
    PrintOutcome failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document, &failure](QPrinter* p) {
        const PrintOutcome outcome = renderDocument(document, *p);
        if (outcome.errorNumber != 0)
            failure = outcome;
    });
    dialog.resize(1000, 750);
    dialog.exec();
    if (failure.errorNumber != 0)
        inform("Error: " + std::to_string(failure.errorNumber) + " " + failure.description, "Horavia");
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
