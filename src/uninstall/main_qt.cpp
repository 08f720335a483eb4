// uninstall: the uninstaller on Linux, with a small Qt window.

#include "uninstallwindow.h"
#include "platform_posix.h"
#include "uninstaller.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    using namespace horavia::uninstall;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kInitialTitle));

    PosixPlatform platform;
    UninstallWindow form;
    Uninstaller uninstaller(platform, form);
    const StartUp startUp = uninstaller.startUp();
    if (!startUp.showWindow)
        return 0;

    form.show();
    // The removal runs once the window is up; the window closes when it is done.
    QTimer::singleShot(0, &form, [&] {
        form.setBusy(true);
        uninstaller.runRemoval(startUp.prefix);
        form.setBusy(false);
        form.close();
    });
    return app.exec();
}
