#pragma once
// A bundled page (the user guide, the readme) shown by the system's browser, or, when no
// browser answers, in a window of the program's own, so the guide is never silently missing.

#include <QDialog>
#include <QUrl>

#include <filesystem>
#include <functional>

class QTextBrowser;

namespace horavia {

class PageWindow : public QDialog {
    Q_OBJECT
public:
    PageWindow(const std::filesystem::path& page, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

// The hand-over to the system's browser (QDesktopServices::openUrl); tests put a stand-in here.
std::function<bool(const QUrl&)>& browserOpener();

// Opens `page` in the browser, or in a PageWindow over `parent` when the browser does not answer.
// The window is not modal and closes itself; the one already open for that page is raised.
void openBundledPage(const std::filesystem::path& page, QWidget* parent);

} // namespace horavia
