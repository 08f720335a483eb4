// Composition root: one ProgramState, the real dialogs and clock, the start window, then
// the main frame.

#include <QApplication>
#include <QStandardPaths>
#include <iostream>
#include <QTimer>
#include <memory>

#include "backup/forms/autobackupstart.h"
#include "mainwin/forms/artwork.h"
#include "mainwin/forms/mainwindow.h"
#include "records/clock.h"
#include "records/forms/locationdialog.h"
#include "records/forms/formkit.h"
#include "records/forms/qtmodal.h"
#include "records/recordfile.h"
#include "records/startup.h"
#include "store/movecommand.h"
#include "wiring.h"

namespace {

std::filesystem::path toPath(const QString& text)
{
    const std::string utf8 = horavia::ss(text);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

int main(int argc, char* argv[])
{
    // The administrator's command runs without a window, and without a display.
    if (const auto code = horavia::store::runCommandLine({argv, argv + argc}, std::cout, std::cerr))
        return *code;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Horavia"));
    QApplication::setWindowIcon(horavia::programIcon());
    // Lets a Linux desktop match the windows to the menu entry of the package.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.horavia.Horavia"));

    horavia::ProgramState state;
    state.ProgramFolder = toPath(QCoreApplication::applicationDirPath());
    state.InstallationFolder = horavia::chooseInstallationFolder(
        state.ProgramFolder, toPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
    state.ProposedDataFolder = horavia::proposedDataFolder(
        state, toPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));

    horavia::QtModalService modal;
    // A file another machine holds is waited for on this thread, for at most a few seconds:
    // the hourglass says the program is at work meanwhile.
    horavia::setOpenWaitObserver([&modal](bool waiting) { waiting ? modal.beginBusy() : modal.endBusy(); });
    horavia::SystemClock clock;
    std::unique_ptr<horavia::MainWindow> frame;
    const horavia::MainCommands commands = horavia::wireProgram([&]() -> horavia::Shell& { return *frame; });

    horavia::StartupHooks hooks;
    hooks.openMainWindow = [&]() -> horavia::Shell* {
        frame = std::make_unique<horavia::MainWindow>(state, modal, clock, commands);
        modal.setParent(frame.get());
        frame->showMaximized();
        // Once the window is up, and once per run: a reload of the window is no new start.
        static bool backupChecked = false;
        if (!backupChecked) {
            backupChecked = true;
            QTimer::singleShot(0, frame.get(), [&] { horavia::runAutomaticBackupAtStart(*frame); });
        }
        return frame.get();
    };
    hooks.endProgram = [] { QCoreApplication::exit(0); };
    horavia::LocationDialog start(state, modal, hooks);
    start.show();
    return app.exec();
}
