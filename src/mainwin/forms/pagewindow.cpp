/*
 * Hands a bundled page to the system's browser and falls back to a window with a text browser and
 * a Close button. openBundledPage calls the function held by browserOpener first; only when that
 * returns false does it look for a matching window under the owner, and then make a new one. Both
 * the page loaded and the page searched for go through pageUrl, so their addresses compare equal.
 */
#include "pagewindow.h"

#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace horavia {
namespace {

QUrl pageUrl(const std::filesystem::path& page)
{
    // Going through UTF-16 keeps folder names with characters outside the narrow code page intact.
    return QUrl::fromLocalFile(QString::fromStdU16String(page.u16string()));
}

} // namespace

PageWindow::PageWindow(const std::filesystem::path& page, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmPage"));
    // The window deletes itself on closing, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("Browser"));
    m_browser->setAccessibleName(QStringLiteral("Page"));
    // Links between the bundled pages stay here; links to the web go to whatever can show them.
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(pageUrl(page));
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QString::fromStdU16String(page.filename().u16string()) : title);
    // Connected after the first setSource, whose title is set directly above. Following a link to
    // a page without a title keeps the previous caption.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        if (!m_browser->documentTitle().isEmpty())
            setWindowTitle(m_browser->documentTitle());
    });

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CmdClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(buttons);

    // Readable at once, never larger than the screen it opens on.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    // Room for about 120 average characters by 40 lines, capped at nine tenths of the screen: with
    // the 1024 x 768 fallback, at most 921 x 691.
    resize(std::min(room.width() * 9 / 10, 60 * fontMetrics().averageCharWidth() * 2),
           std::min(room.height() * 9 / 10, 40 * fontMetrics().height()));
    m_browser->setFocus();
}

// Returns a reference, so assigning to it changes every later call; it must hold a callable, since
// calling an empty std::function throws.
std::function<bool(const QUrl&)>& browserOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

void openBundledPage(const std::filesystem::path& page, QWidget* parent)
{
    const QUrl url = pageUrl(page);
    if (browserOpener()(url))
        return;
    QWidget* owner = parent ? parent->window() : nullptr;
    if (owner) {
        for (PageWindow* open : owner->findChildren<PageWindow*>(Qt::FindDirectChildrenOnly)) {
            // Compares the page now showing, which changes as links are followed.
            if (open->browser()->source() == url) {
                open->raise();
                open->activateWindow();
                return;
            }
        }
    }
    // Over a modal box (the about box's links) the page is modal too, or it could not be used.
    QWidget* modalBox = QApplication::activeModalWidget();
    auto* window = new PageWindow(page, modalBox ? modalBox : owner);
    // Modality has to be set before show() to take effect.
    if (modalBox)
        window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace horavia
