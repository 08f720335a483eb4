/*
 * Carries out an uninstallation in two stages, because a running program cannot delete its own
 * file. Under the installed name, startUp asks the user, copies program and script to the
 * temporary folder and starts the copy; under the working name it only hands back the folder
 * prefix. runRemoval works from such a prefix: it runs the script's sections, wipes whole folders
 * if the script says so, shows the closing dialog and leaves the working files to a batch.
 * m_script must be set before message or general is called, since both read from it, and m_left
 * gathers what stayed behind for the closing text.
 */
#include "uninstaller.h"

#include "actions.h"
#include "scripttext.h"

#include <algorithm>

namespace horavia::uninstall {

using Answer = UninstallUi::Answer;
using Buttons = UninstallUi::Buttons;
using Icon = UninstallUi::Icon;

Uninstaller::Uninstaller(Platform& platform, UninstallUi& ui)
    : m_platform(platform)
    , m_ui(ui)
{
}

std::string Uninstaller::message(const std::string& key) const
{
    return m_platform.profileString(m_script, "Messages", key);
}

std::string Uninstaller::general(const std::string& key) const
{
    return m_platform.profileString(m_script, "General", key);
}

void Uninstaller::notFound(const std::string& path)
{
    stop("File \"" + path + "\" not found.");
}

void Uninstaller::stop(const std::string& text)
{
    // The fixed caption is used because these errors can come up before the script, which holds
    // the program's own caption, has been found.
    m_ui.messageBox({text, kInitialCaption, Icon::Error, Buttons::Ok, false, false});
}

StartUp Uninstaller::startUp()
{
    const std::string program = m_platform.programPath();
    if (program.empty()) {
        stop(kProgramPathTooLong);
        return {};
    }
    const std::string name = fileNameOf(program);

    if (name == kInstalledProgram) {
        const std::size_t cut = program.find_last_of("\\/");
        // Keeps the separator so that the script's name can be appended directly. Without any
        // separator, npos + 1 wraps to 0 and the folder is empty.
        const std::string folder = program.substr(0, cut + 1);
        m_script = folder + kInstalledScript;
        if (!m_platform.fileExists(m_script)) {
            notFound(m_script);
            return {};
        }
        // Checked before the question, so the user is not asked for what cannot be done.
        const std::string temp = m_platform.tempPath();
        if (temp.empty()) {
            stop(kTempPathTooLong);
            return {};
        }
        const Answer answer = m_ui.messageBox(
            {ExpandMessage(message("1")), message("0"), Icon::Question, Buttons::YesNo, true, false});
        if (answer != Answer::Yes)
            return {};
        // A copy that failed would leave an older copy or script to run, so nothing is started then;
        // the user who said Yes is told.
        if (!m_platform.copyFile(program, temp + kWorkingProgram)
            || !m_platform.copyFile(m_script, temp + kWorkingScript)) {
            stop(std::string(kCopyFailedStart) + temp + kCopyFailedEnd);
            return {};
        }
        m_platform.sleep(100);
        // Started by its path as it is: a folder named like "%OS%" must not be expanded.
        if (!m_platform.startProgram(temp + kWorkingProgram, temp.substr(0, temp.size() - 1)))
            stop(std::string(kStartFailedStart) + temp + kWorkingProgram + kStartFailedEnd);
        // The work goes on in the started copy, so this process reports nothing to run even when
        // the start succeeded.
        return {};
    }

    if (name == kWorkingProgram) {
        m_platform.sleep(100);
        const std::string temp = m_platform.tempPath();
        if (temp.empty()) {
            stop(kTempPathTooLong);
            return {};
        }
        if (!m_platform.fileExists(temp + kWorkingScript)) {
            notFound(temp + kWorkingScript);
            return {};
        }
        return {true, temp};
    }

    // Any other name works on the script and batch file of the working folder.
    return {true, std::string()};
}

void Uninstaller::runSection(const SectionStep& step)
{
    // The keys are read once, before any entry runs, so the count and the positions stay fixed for
    // the whole section.
    const std::vector<std::string> keys = m_platform.profileKeys(m_script, step.name);
    const int count = static_cast<int>(keys.size());
    for (int n = 0; n < count; ++n) {
        // For three keys, lastToFirst visits 2, 1, 0, undoing the entries in the reverse of their
        // listed order.
        const int index = step.lastToFirst ? count - 1 - n : n;
        const std::string value = m_platform.profileString(m_script, step.name, keys[index]);
        const EntryOutcome outcome = runEntry(m_platform, step.section, value);
        // Asked straight after the entry, because the platform remembers a single last failure
        // that a later entry could replace.
        if (auto left = leftBehind(m_platform, step.section, value, outcome))
            m_left.push_back(std::move(*left));

        // Done pauses after every entry that was not skipped, even a failed one; Changed pauses
        // only when the entry altered something.
        const bool pause = (step.pauseAfter == PauseAfter::Done && outcome != EntryOutcome::Skipped)
            || (step.pauseAfter == PauseAfter::Changed && outcome == EntryOutcome::Changed);
        if (pause)
            m_platform.sleep(step.pauseMilliseconds);
        // Only the Files section moves the bar: five files show 0, 25, 50, 75 and 100. Handling
        // events between entries lets the window repaint during a long section.
        if (step.section == Section::Files) {
            m_ui.setProgress(progressPercent(index, count));
            m_ui.processEvents();
        }
    }
}

void Uninstaller::runRemoval(const std::string& prefix)
{
    // Comes first because the caption, the messages and the general settings below are all read
    // from this script.
    m_script = prefix + kWorkingScript;
    m_caption = message("0");
    m_ui.setCaption(m_caption);

    const long process = m_platform.FindProcessByExe(general("MainExecutable"));
    // -1 means that no such process runs. Any answer but Yes leaves here before the first entry,
    // so nothing has been removed, and neither the closing dialog nor cleanUp follows.
    if (process != -1) {
        const Answer answer = m_ui.messageBox(
            {ExpandMessage(message("4")), m_caption, Icon::Warning, Buttons::YesNo, false, false});
        if (answer != Answer::Yes)
            return;
        m_platform.EndProcess(process);
    }

    for (const SectionStep& step : kSectionSteps)
        runSection(step);

    // Runs after the sections, so it meets only what their entries left in these folders.
    if (parseFlag(general("UninstallForce"))) {
        for (const char* key : {"InstallDir", "ProgramGroupDir"}) {
            const std::string folder = general(key);
            if (m_platform.folderExists(folder)) {
                m_platform.DeleteFolderTree(folder);
                // DeleteFolderTree returns no result, so the folder is looked for again
                // afterwards. One that a section entry has already reported is not listed twice.
                const bool named = std::any_of(m_left.begin(), m_left.end(),
                                               [&](const LeftItem& item) { return item.name == folder; });
                if (m_platform.folderExists(folder) && !named)
                    m_left.push_back({folder, FailureReason::NotEmpty});
            }
        }
    }

    // Fills the bar even if the script lists no files and it never moved.
    m_ui.setProgress(100);
    closingDialog();
    cleanUp(prefix);
}

void Uninstaller::closingDialog()
{
    // What could not be removed is said in place of the message that claims the removal.
    const std::string left = m_left.empty() ? std::string() : leftBehindText(m_left);
    // A restart takes precedence: when this flag is set, UninstallURL is not read. What was left
    // behind gets its own box first, so the question stays the script's own text.
    if (parseFlag(general("UninstallRestart"))) {
        if (!left.empty())
            m_ui.messageBox({left, m_caption, Icon::Warning, Buttons::Ok, false, true});
        const Answer answer = m_ui.messageBox(
            {ExpandMessage(message("5")), m_caption, Icon::Question, Buttons::YesNo, false, true});
        if (answer == Answer::Yes)
            m_platform.RestartSystem();
        return;
    }
    const std::string url = general("UninstallURL");
    if (!url.empty()) {
        // Only the script's messages are expanded. The list of leftovers holds real names, in
        // which a "%n" must stay as it is.
        const std::string text = left.empty() ? ExpandMessage(message("2") + "%n%n" + message("3"))
                                              : left + "\n\n" + ExpandMessage(message("3"));
        const Answer answer = m_ui.messageBox({text, m_caption, Icon::Question, Buttons::YesNo, true, true});
        if (answer == Answer::Yes)
            m_platform.shellOpen(url, "", "", ShowMode::Normal);
        return;
    }
    if (!left.empty())
        m_ui.messageBox({left, m_caption, Icon::Warning, Buttons::Ok, false, true});
    else
        m_ui.messageBox({ExpandMessage(message("2")), m_caption, Icon::Information, Buttons::Ok, false, true});
}

std::string cleanupBatchText()
{
    // The batch starts while this program is still ending, and a running program cannot be deleted:
    // it tries again, about once a second, for a minute at most.
    const std::string deleteProgram = std::string("del /q ") + kWorkingProgram + "\r\n";
    // The two pings are about a second apart, which makes the delay. After 60 tries both tests
    // fail and control falls through to ":done", so the script is deleted even if the program
    // could not be. The batch deletes itself last, since the command processor reads it while
    // running it. The names carry no folder, so the current folder must be the one that holds
    // these files.
    return "@echo off\r\n"
           "set /a tries=0\r\n"
           ":again\r\n"
        + deleteProgram + "if not exist " + kWorkingProgram
        + " goto done\r\n"
          "set /a tries+=1\r\n"
          "if %tries% lss 60 ping -n 2 127.0.0.1 >nul\r\n"
          "if %tries% lss 60 goto again\r\n"
          ":done\r\n"
          "del /q "
        + kWorkingScript + "\r\n" + "del /q " + kCleanupBatch + "\r\n";
}

void Uninstaller::cleanUp(const std::string& prefix)
{
    const std::string batch = prefix + kCleanupBatch;
    // The batch is started only once it was written. The quotes keep a path with blanks together
    // as one name.
    if (m_platform.writeFile(batch, cleanupBatchText()))
        m_platform.startHidden("\"" + batch + "\"");
}

} // namespace horavia::uninstall
