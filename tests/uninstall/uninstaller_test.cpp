// The run sequence against a recording platform: order of work, progress, flags, dialogs, start-up
// and clean-up.

#include "recordingplatform.h"
#include "uninstaller.h"

#include <gmock/gmock.h>
#include <algorithm>
#include <set>
#include <gtest/gtest.h>

using namespace horavia::uninstall;
using namespace horavia::uninstall::test;
using testing::ElementsAre;
using testing::HasSubstr;
using Answer = UninstallUi::Answer;
using Icon = UninstallUi::Icon;
using Buttons = UninstallUi::Buttons;

namespace {

// The default program path ends in QVUninstall.exe, which makes startUp() treat it as the working
// copy. Its script is then sought in the temp folder, not beside the program in C:\\App.
const std::string kWorkScript = "C:\\Temp\\QVUninstall.ini";

// The number selects the use: 0 is the caption, 1 the confirmation, 2 the closing message, 3 the
// address question, 4 the running-program warning and 5 the restart question. The text ends with a
// line break so that a test can append further sections directly.
const std::string kMessages = "[Messages]\n0=Example Uninstall\n1=Remove Example?\n2=Example was removed.\n"
                              "3=Open the web page?\n4=Example is running. End it?\n5=Restart now?\n";

// One run with its own platform and dialogs. A test fills in both members before calling removal()
// and inspects them afterwards; they outlive the Uninstaller, which exists only during the call.
struct Removal {
    RecordingPlatform platform;
    ScriptedUi ui;

    // The ASSERT macros need a function returning void, and a failing one leaves only this
    // function: the calling test goes on with whatever was recorded so far.
    void removal(const std::string& script)
    {
        // Adds the script to `files` as well, so a test may assign that set beforehand without
        // losing the script.
        platform.setScript(kWorkScript, script);
        Uninstaller uninstaller(platform, ui);
        const StartUp startUp = uninstaller.startUp();
        ASSERT_TRUE(startUp.showWindow);
        ASSERT_EQ(startUp.prefix, "C:\\Temp\\");
        uninstaller.runRemoval(startUp.prefix);
    }

    // Actions other than the process look-up and the clean-up.
    std::vector<std::string> work() const
    {
        std::vector<std::string> result;
        for (const std::string& entry : platform.actions()) {
            // Pauses are already gone from actions(). This hides the entries that belong to the
            // frame of a run, so a test can list just the work its script asks for; tests about
            // the frame itself use actions() or log.
            if (entry.rfind("FindProcessByExe", 0) != 0 && entry.rfind("writeFile", 0) != 0
                && entry.rfind("startHidden", 0) != 0)
                result.push_back(entry);
        }
        return result;
    }
};

} // namespace

// The script lists its sections in a different order from the one they must run in, so the
// expected order cannot come from the file. Files go first to last, while registry keys go last to
// first: Three, Two, One. The leading backslash of "\\Software\\Three" is removed before the key
// is used.
TEST(UninstallerRun, sectionsRunInTheirOrderAndDirection)
{
    Removal run;
    run.platform.files = {"C:\\App\\a.txt", "C:\\App\\b.txt", "C:\\App\\c.txt", "C:\\Fonts\\f.ttf",
                          "C:\\App\\x.ocx", "C:\\App\\x.tlb"};
    run.platform.folders = {"C:\\App\\Data"};
    run.removal(kMessages
                + "[ExecAfterUninstall]\n1=C:\\App\\after.exe??Hide?Yes\n"
                  "[Folders]\n1=C:\\App\\Data\n"
                  "[Files]\n1=C:\\App\\a.txt\n2=C:\\App\\b.txt\n3=C:\\App\\c.txt\n"
                  "[INIValues]\n1=C:\\win.ini?Example?Path\n"
                  "[RegistryKeys]\n1=HKEY_CURRENT_USER?Software\\One\n2=HKEY_CURRENT_USER?Software\\Two\n"
                  "3=HKEY_LOCAL_MACHINE?\\Software\\Three\n"
                  "[RegistryValues]\n1=HKEY_USERS?Software\\Run?Example\n"
                  "[TypeLibrary]\n1=C:\\App\\x.tlb\n"
                  "[ActiveX]\n1=C:\\App\\x.ocx\n"
                  "[Fonts]\n1=C:\\Fonts\\f.ttf\n"
                  "[ExecBeforeUninstall]\n1=C:\\App\\before.exe?/quiet?Minimize?Yes\n");

    // The last number is the window mode, 2 for Minimize and 0 for Hide. An entry without
    // parameters leaves the space after the quoted program, hence the two spaces in the final
    // line.
    EXPECT_THAT(run.work(), ElementsAre("runAndWait \"C:\\App\\before.exe\" /quiet | C:\\App\\ | 2",
                                        "removeFont C:\\Fonts\\f.ttf", "unregisterServer C:\\App\\x.ocx",
                                        "unregisterTypeLibrary C:\\App\\x.tlb",
                                        "deleteRegistryValue HKU Software\\Run Example",
                                        "deleteRegistryKey HKLM Software\\Three", "deleteRegistryKey HKCU Software\\Two",
                                        "deleteRegistryKey HKCU Software\\One", "deleteIniKey C:\\win.ini Example Path",
                                        "deleteFile C:\\App\\a.txt", "deleteFile C:\\App\\b.txt",
                                        "deleteFile C:\\App\\c.txt", "removeFolder C:\\App\\Data",
                                        "runAndWait \"C:\\App\\after.exe\"  | C:\\App\\ | 0"));
}

// Sorting by key would put f2 before f1. Folders run backwards, so one that is listed after its
// parent is removed before it.
TEST(UninstallerRun, keysAreTakenInTheirScriptOrderNotByName)
{
    Removal run;
    run.platform.files = {"f1", "f2", "f3"};
    run.platform.folders = {"d1", "d2", "d3"};
    run.removal(kMessages + "[Files]\nb=f1\na=f2\nc=f3\n[Folders]\nb=d1\na=d2\nc=d3\n");
    EXPECT_THAT(run.work(), ElementsAre("deleteFile f1", "deleteFile f2", "deleteFile f3", "removeFolder d3",
                                        "removeFolder d2", "removeFolder d1"));
}

TEST(UninstallerRun, filesProgressGoesFromZeroToHundred)
{
    // Each file reports index / (count - 1), and one more 100 closes the run. Four files give 0,
    // 33, 67 and 100 plus the closing 100; with no files only the closing one is left. None of
    // these files exists on the platform, so progress must also advance over absent ones.
    const struct {
        std::string files;
        std::vector<int> expected;
    } cases[] = {
        {"1=a\n2=b\n3=c\n4=d\n", {0, 33, 67, 100, 100}},
        {"1=a\n2=b\n3=c\n", {0, 50, 100, 100}},
        {"1=a\n", {100, 100}},
        {"", {100}},
        // 1/8 = 12.5 and 3/8 = 37.5: halves go to the even neighbour.
        {"1=a\n2=b\n3=c\n4=d\n5=e\n6=f\n7=g\n8=h\n9=i\n", {0, 12, 25, 38, 50, 62, 75, 88, 100, 100}},
    };
    for (const auto& c : cases) {
        Removal run;
        run.removal(kMessages + "[Files]\n" + c.files);
        EXPECT_EQ(run.ui.progress, c.expected) << c.files;
    }
}

// A flag is on only when the whole value is an integer other than zero: -3 counts, while "1x" and
// "Yes" do not.
TEST(UninstallerRun, flagsAreIntegers)
{
    const struct {
        const char* value;
        bool yes;
    } cases[] = {{"1", true}, {"-3", true}, {"Yes", false}, {"0", false}, {"", false}, {"1x", false}, {"true", false}};
    for (const auto& c : cases) {
        Removal run;
        // Both folders have to exist, or the forced removal would skip them and a flag that is on
        // would look as if it were off.
        run.platform.folders = {"C:\\App", "C:\\Menu\\Example"};
        run.removal(kMessages + "[General]\nInstallDir=C:\\App\nProgramGroupDir=C:\\Menu\\Example\nUninstallForce="
                    + c.value + "\n");
        if (c.yes)
            EXPECT_THAT(run.work(), ElementsAre("DeleteFolderTree C:\\App", "DeleteFolderTree C:\\Menu\\Example"))
                << c.value;
        else
            EXPECT_TRUE(run.work().empty()) << c.value;
    }
}

// DeleteFolderTree records before it looks at the set, so even an attempt on C:\\Gone would show
// up in the log. The run must therefore ask whether the folder exists first.
TEST(UninstallerRun, forcedRemovalSkipsFoldersThatDoNotExist)
{
    Removal run;
    run.platform.folders = {"C:\\Menu\\Example"};
    run.removal(kMessages + "[General]\nInstallDir=C:\\Gone\nProgramGroupDir=C:\\Menu\\Example\nUninstallForce=1\n");
    EXPECT_THAT(run.work(), ElementsAre("DeleteFolderTree C:\\Menu\\Example"));
}

// The script also gives an address, yet a single dialog appears: the restart question takes
// precedence over both the address question and the closing message.
TEST(UninstallerClosing, restartQuestionReplacesTheFinalMessage)
{
    for (Answer answer : {Answer::Yes, Answer::No}) {
        Removal run;
        run.ui.answers = {answer};
        run.removal(kMessages + "[General]\nUninstallRestart=1\nUninstallURL=https://example.org/\n");
        ASSERT_EQ(run.ui.shown.size(), 1u);
        EXPECT_EQ(run.ui.shown[0].text, "Restart now?");
        EXPECT_EQ(run.ui.shown[0].caption, "Example Uninstall");
        EXPECT_EQ(run.ui.shown[0].icon, Icon::Question);
        EXPECT_EQ(run.ui.shown[0].buttons, Buttons::YesNo);
        EXPECT_TRUE(run.ui.shown[0].owned);
        // Both sides are truth values. With Yes the work must be exactly one RestartSystem; with
        // No this comparison is false on both sides, and the next line demands that nothing was
        // done.
        EXPECT_EQ(run.work() == std::vector<std::string>{"RestartSystem"}, answer == Answer::Yes);
        EXPECT_EQ(run.work().empty(), answer == Answer::No);
    }
}

TEST(UninstallerClosing, addressQuestionOpensTheAddressOnYes)
{
    for (Answer answer : {Answer::Yes, Answer::No}) {
        Removal run;
        run.ui.answers = {answer};
        // A restart flag of 0 leaves the way free for the address. The closing message and the
        // question then share one dialog, with an empty line between them.
        run.removal(kMessages + "[General]\nUninstallRestart=0\nUninstallURL=https://example.org/\n");
        ASSERT_EQ(run.ui.shown.size(), 1u);
        EXPECT_EQ(run.ui.shown[0].text, "Example was removed.\n\nOpen the web page?");
        EXPECT_EQ(run.ui.shown[0].icon, Icon::Question);
        EXPECT_TRUE(run.ui.shown[0].defaultNo);
        EXPECT_TRUE(run.ui.shown[0].owned);
        if (answer == Answer::Yes)
            EXPECT_THAT(run.work(), ElementsAre("shellOpen https://example.org/ |  |  | 1"));
        else
            EXPECT_TRUE(run.work().empty());
    }
}

// With neither restart nor address the closing message stands alone. The script has no message 1,
// which does not matter because the working copy asks for no confirmation.
TEST(UninstallerClosing, finalMessageOtherwise)
{
    Removal run;
    run.removal("[Messages]\n0=Example\n2=Done.%nThank you%Nfor using it.\n");
    ASSERT_EQ(run.ui.shown.size(), 1u);
    EXPECT_EQ(run.ui.shown[0].text, "Done.\nThank you\nfor using it.");
    EXPECT_EQ(run.ui.shown[0].caption, "Example");
    EXPECT_EQ(run.ui.shown[0].icon, Icon::Information);
    EXPECT_EQ(run.ui.shown[0].buttons, Buttons::Ok);
    EXPECT_EQ(run.ui.caption, "Example");
}

// No ends the run before anything else happens, even though the script asks for a forced removal
// as well.
TEST(UninstallerRun, runningProgramAnsweredNoRemovesNothing)
{
    Removal run;
    run.platform.runningProcess = 4242;
    run.platform.files = {"C:\\App\\a.txt"};
    run.platform.folders = {"C:\\App"};
    run.ui.answers = {Answer::No};
    run.removal(kMessages
                + "[General]\nMainExecutable=C:\\App\\Example.exe\nInstallDir=C:\\App\nUninstallForce=1\n"
                  "[Files]\n1=C:\\App\\a.txt\n[RegistryKeys]\n1=HKEY_CURRENT_USER?Software\\Example\n");
    ASSERT_EQ(run.ui.shown.size(), 1u);
    EXPECT_EQ(run.ui.shown[0].text, "Example is running. End it?");
    EXPECT_EQ(run.ui.shown[0].icon, Icon::Warning);
    EXPECT_FALSE(run.ui.shown[0].owned);
    // Uses actions() instead of work(), because work() would hide the clean-up, and that must not
    // have started either.
    EXPECT_THAT(run.platform.actions(), ElementsAre("FindProcessByExe C:\\App\\Example.exe"));
    EXPECT_TRUE(run.ui.progress.empty());
}

// The process has to be gone before the first deletion, since Windows does not delete the file of
// a running program. The id passed to EndProcess is the one the look-up returned.
TEST(UninstallerRun, runningProgramAnsweredYesIsEndedFirst)
{
    Removal run;
    run.platform.runningProcess = 4242;
    run.platform.files = {"C:\\App\\a.txt"};
    run.ui.answers = {Answer::Yes};
    run.removal(kMessages + "[General]\nMainExecutable=C:\\App\\Example.exe\n[Files]\n1=C:\\App\\a.txt\n");
    EXPECT_THAT(run.work(), ElementsAre("EndProcess 4242", "deleteFile C:\\App\\a.txt"));
}

// A trailing empty field is dropped when an entry is split, so "tool.exe?-x?Hide?" has three
// fields and is too short. Registry roots need their full, known names. A key made up of
// backslashes is empty once they are stripped and is skipped, as it would otherwise stand for the
// whole root.
TEST(UninstallerRun, shortAndWrongEntriesAreSkippedWithoutPause)
{
    Removal run;
    run.removal(kMessages
                + "[ExecBeforeUninstall]\n1=C:\\App\\tool.exe?-x?Hide?\n2=C:\\App\\tool.exe\n"
                  "[RegistryValues]\n1=HKEY_CURRENT_USER?Software\\Example?\n2=HKCU?Software\\Example?Value\n"
                  "3=HKEY_CURRENT_CONFIG?Software\\Example?Value\n4=HKEY_CURRENT_USER?\\?Value\n"
                  "[RegistryKeys]\n1=HKEY_CURRENT_USER\n2=HKEY_CURRENT_USER?\n3=HKEY_CURRENT_USER??\n"
                  "4=HKEY_CLASSES_ROOT?\\\\\n5=HKEY_CLASSES_ROOT?\\\n6=HKEY_LOCAL_MACHINE?\\\\\\\n"
                  "[INIValues]\n1=C:\\a.ini?Section?\n");
    EXPECT_TRUE(run.work().empty());
    // Counted in the full log, because actions() leaves out the pauses.
    EXPECT_EQ(std::count(run.platform.log.begin(), run.platform.log.end(), "sleep 50"), 0);
}

// Entries start last to first. Only "Yes" waits, so "No" and "Later" both go through shellOpen,
// and the lower-case "hide" falls back to the normal mode, 1. shellOpen receives the bare file
// name and a folder without its final backslash; runAndWait receives the quoted full path and a
// folder that keeps it.
TEST(UninstallerRun, execEntriesStartWaitedOrNot)
{
    Removal run;
    run.removal(kMessages
                + "[ExecAfterUninstall]\n1=C:\\Program Files\\App\\tool.exe??Hide?Yes\n"
                  "2=C:\\App\\tool.exe?--clean?Maximize?No\n3=C:\\App\\tool.exe?-a?hide?Later\n");
    EXPECT_THAT(run.work(), ElementsAre("shellOpen tool.exe | -a | C:\\App | 1",
                                        "shellOpen tool.exe | --clean | C:\\App | 3",
                                        "runAndWait \"C:\\Program Files\\App\\tool.exe\"  | C:\\Program Files\\App\\ | 0"));
    // One pause for each started entry, whether or not it was waited for.
    EXPECT_EQ(std::count(run.platform.log.begin(), run.platform.log.end(), "sleep 50"), 3);
}

// Entries 1 to 4 each break one limit: a file name, a folder or unwaited parameters of 80
// characters, and waited parameters of 241. Entries 5 and 6, with a folder of 76 and waited
// parameters of 240, still start. They appear as 6 and then 5 because the section runs backwards.
TEST(UninstallerRun, execEntriesOverTheirLimitsAreNotStarted)
{
    const std::string longName(80, 'n');
    // 3 characters for the drive and 77 for the name make 80.
    const std::string longFolder = "C:\\" + std::string(77, 'f');
    Removal run;
    run.removal(kMessages + "[ExecAfterUninstall]\n1=C:\\App\\" + longName + "?a?Hide?No\n2=" + longFolder
                + "\\t.exe?a?Hide?No\n3=C:\\App\\t.exe?" + std::string(80, 'p') + "?Hide?No\n4=C:\\App\\t.exe?"
                + std::string(241, 'p') + "?Hide?Yes\n5=" + std::string(76, 'f') + "\\t.exe?p?Hide?No\n6=C:\\App\\t.exe?"
                + std::string(240, 'p') + "?Hide?Yes\n");
    EXPECT_THAT(run.work(), ElementsAre("runAndWait \"C:\\App\\t.exe\" " + std::string(240, 'p') + " | C:\\App\\ | 0",
                                        "shellOpen t.exe | p | " + std::string(76, 'f') + " | 0"));
}

// The platform reports success for any font, so the missing one still brings its pause, whereas
// deleting gone.txt and gonefolder fails and brings none. The registry key counts as deleted but
// is not followed by a pause.
TEST(UninstallerRun, pausesFollowCompletedEntriesOnly)
{
    Removal run;
    run.platform.files = {"here.txt"};
    run.platform.folders = {"emptyfolder"};
    run.removal(kMessages + "[Fonts]\n1=missing.ttf\n[Files]\n1=here.txt\n2=gone.txt\n"
                            "[Folders]\n1=emptyfolder\n2=gonefolder\n[RegistryKeys]\n1=HKEY_USERS?X\n");
    std::vector<std::string> sleeps;
    for (const std::string& entry : run.platform.log) {
        if (entry.rfind("sleep", 0) == 0)
            sleeps.push_back(entry);
    }
    // 100 at start-up, 50 after the font entry, 5 after the deleted file and the removed folder.
    EXPECT_THAT(sleeps, ElementsAre("sleep 100", "sleep 50", "sleep 5", "sleep 5"));
}

// The batch file must be written before it is started, and both must come after all other work. A
// script with messages alone is enough to reach this step.
TEST(UninstallerRun, cleanUpWritesAndStartsTheBatchFile)
{
    Removal run;
    run.removal(kMessages);
    const std::vector<std::string> actions = run.platform.actions();
    // Guards the index below: size() is unsigned, so subtracting 2 from a shorter list would wrap
    // around.
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(actions[actions.size() - 2], "writeFile C:\\Temp\\QVCommand.bat [" + cleanupBatchText() + "]");
    EXPECT_EQ(actions.back(), "startHidden \"C:\\Temp\\QVCommand.bat\"");
}

// The name Uninstall.exe marks the installed program. It asks, copies itself and its script to the
// temp folder under their working names and starts the copy, so that the installed file is no
// longer in use when its turn comes. No window is shown, since the copy does the removal. The
// answer queue is empty, which means Yes.
TEST(UninstallerStartUp, installedProgramConfirmsCopiesAndStartsTheCopy)
{
    RecordingPlatform platform;
    ScriptedUi ui;
    platform.program = "C:\\Program Files\\Example\\Uninstall.exe";
    platform.setScript("C:\\Program Files\\Example\\Uninstall.ini", "[Messages]\n0=Example\n1=Remove it?%nSure?\n");
    Uninstaller uninstaller(platform, ui);
    EXPECT_FALSE(uninstaller.startUp().showWindow);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Remove it?\nSure?");
    EXPECT_EQ(ui.shown[0].caption, "Example");
    EXPECT_EQ(ui.shown[0].icon, Icon::Question);
    EXPECT_TRUE(ui.shown[0].defaultNo);
    EXPECT_FALSE(ui.shown[0].owned);
    // Compared with the full log so that the place of the pause, after both copies and before the
    // start, is checked too.
    EXPECT_THAT(platform.log,
                ElementsAre("copyFile C:\\Program Files\\Example\\Uninstall.exe -> C:\\Temp\\QVUninstall.exe",
                            "copyFile C:\\Program Files\\Example\\Uninstall.ini -> C:\\Temp\\QVUninstall.ini",
                            "sleep 100", "startProgram C:\\Temp\\QVUninstall.exe | C:\\Temp"));
}

TEST(UninstallerStartUp, confirmationAnsweredNoCopiesNothing)
{
    RecordingPlatform platform;
    ScriptedUi ui;
    ui.answers = {Answer::No};
    platform.program = "C:\\Example\\Uninstall.exe";
    platform.setScript("C:\\Example\\Uninstall.ini", "[Messages]\n1=Remove?\n");
    Uninstaller uninstaller(platform, ui);
    EXPECT_FALSE(uninstaller.startUp().showWindow);
    // The log must be empty altogether: not even the start-up pause may come before the answer.
    EXPECT_TRUE(platform.log.empty());
}

TEST(UninstallerStartUp, failedCopyStartsNothing)
{
    RecordingPlatform platform;
    ScriptedUi ui;
    platform.copiesSucceed = false;
    platform.program = "C:\\Example\\Uninstall.exe";
    platform.setScript("C:\\Example\\Uninstall.ini", "[Messages]\n1=Remove?\n");
    Uninstaller uninstaller(platform, ui);
    EXPECT_FALSE(uninstaller.startUp().showWindow);
    // Exactly one entry: after the first copy fails, the script is not copied, and neither the
    // pause nor the start follows.
    EXPECT_THAT(platform.log, ElementsAre(HasSubstr("copyFile")));
}

// The installed program looks for its script in its own folder, the working copy in the temp
// folder. With no script there is no message 0 either, so the caption falls back to "Uninstall".
TEST(UninstallerStartUp, missingScriptsAreReported)
{
    const struct {
        const char* program;
        const char* text;
    } cases[] = {
        {"C:\\Example\\Uninstall.exe", "File \"C:\\Example\\Uninstall.ini\" not found."},
        {"C:\\Temp\\QVUninstall.exe", "File \"C:\\Temp\\QVUninstall.ini\" not found."},
    };
    for (const auto& c : cases) {
        RecordingPlatform platform;
        ScriptedUi ui;
        platform.program = c.program;
        Uninstaller uninstaller(platform, ui);
        EXPECT_FALSE(uninstaller.startUp().showWindow);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, c.text);
        EXPECT_EQ(ui.shown[0].caption, "Uninstall");
        EXPECT_EQ(ui.shown[0].icon, Icon::Error);
        EXPECT_EQ(ui.shown[0].buttons, Buttons::Ok);
        EXPECT_THAT(platform.actions(), ElementsAre());
    }
}

// The two roles are chosen by exact, case-sensitive file name. With any other name the window is
// shown at once, with an empty prefix and no question, although a script for C:\\Example is
// available.
TEST(UninstallerStartUp, otherNamesRunWithoutFolderPrefix)
{
    for (const char* program : {"C:\\Example\\uninstall.exe", "C:\\Example\\UNINSTALL.EXE", "/opt/x/uninstall",
                                "C:\\Temp\\qvuninstall.exe"}) {
        RecordingPlatform platform;
        ScriptedUi ui;
        platform.program = program;
        platform.setScript("C:\\Example\\Uninstall.ini", "[Messages]\n1=Remove?\n");
        Uninstaller uninstaller(platform, ui);
        const StartUp startUp = uninstaller.startUp();
        EXPECT_TRUE(startUp.showWindow) << program;
        EXPECT_EQ(startUp.prefix, "") << program;
        EXPECT_TRUE(ui.shown.empty()) << program;
        EXPECT_TRUE(platform.log.empty()) << program;
    }
}

// The platform reports a path that does not fit as an empty string. An empty temp path has to be
// noticed before the confirmation, so that the user is not asked about a removal that cannot
// start.
TEST(UninstallerStartUp, pathsTooLongForTheirBuffersStopTheRunWithAMessage)
{
    const struct {
        const char* program;
        const char* temp;
        const char* text;
    } cases[] = {
        {"", "C:\\Temp\\", kProgramPathTooLong},
        {"C:\\Example\\Uninstall.exe", "", kTempPathTooLong},
        {"C:\\Temp\\QVUninstall.exe", "", kTempPathTooLong},
    };
    for (const auto& c : cases) {
        RecordingPlatform platform;
        ScriptedUi ui;
        platform.program = c.program;
        platform.temp = c.temp;
        // Present so that the installed program cannot stop for want of a script, which would
        // bring a different message.
        platform.setScript("C:\\Example\\Uninstall.ini", "[Messages]\n1=Remove?\n");
        Uninstaller uninstaller(platform, ui);
        EXPECT_FALSE(uninstaller.startUp().showWindow) << c.program;
        ASSERT_EQ(ui.shown.size(), 1u) << c.program; // no confirmation asked
        EXPECT_EQ(ui.shown[0].text, c.text);
        EXPECT_EQ(ui.shown[0].caption, "Uninstall");
        EXPECT_EQ(ui.shown[0].icon, Icon::Error);
        EXPECT_THAT(platform.actions(), ElementsAre()) << c.program; // nothing copied or started
    }
}

// What the script names but could not be removed is said, named, instead of the message that claims
// the removal; the claim stays for a removal that left nothing.
TEST(UninstallerClosing, whatCouldNotBeRemovedIsNamedInsteadOfTheFinalMessage)
{
    // gone.txt and Software\\Gone are named here but never put on the platform: what was already
    // absent must not be counted as left over.
    const std::string script = kMessages
        + "[Files]\n1=C:\\App\\main.exe\n2=C:\\App\\gone.txt\n3=C:\\App\\readme.txt\n"
          "[Folders]\n1=C:\\App\n"
          "[RegistryKeys]\n1=HKEY_LOCAL_MACHINE?Software\\Example\n2=HKEY_CURRENT_USER?Software\\Gone\n"
          "[RegistryValues]\n1=HKEY_CURRENT_USER?Software\\Run?Example\n";
    // Run once for each platform, because the deletions of the first run empty its sets.
    const auto prepare = [](RecordingPlatform& platform) {
        platform.files = {"C:\\App\\main.exe", "C:\\App\\readme.txt"};
        platform.folders = {"C:\\App"};
        platform.registry = {"HKLM Software\\Example", "HKCU Software\\Run Example"};
    };

    Removal complete;
    prepare(complete.platform);
    complete.removal(script);
    ASSERT_EQ(complete.ui.shown.size(), 1u);
    EXPECT_EQ(complete.ui.shown[0].text, "Example was removed.");
    EXPECT_EQ(complete.ui.shown[0].icon, Icon::Information);

    Removal partial;
    prepare(partial.platform);
    // The names must be spelled as the platform builds them, with the short root and a space
    // before the value name; the message shows the full root instead.
    partial.platform.stuck = {{"C:\\App\\main.exe", FailureReason::InUse},
                              {"HKLM Software\\Example", FailureReason::AccessDenied},
                              {"HKCU Software\\Run Example", FailureReason::Other},
                              {"C:\\App", FailureReason::NotEmpty}};
    partial.removal(script);
    ASSERT_EQ(partial.ui.shown.size(), 1u);
    const UninstallUi::Message& shown = partial.ui.shown[0];
    // Items appear in the order they were tried: value, key, file, folder. FailureReason::Other
    // adds no reason in brackets, as the first line shows.
    EXPECT_EQ(shown.text,
              "The removal is not complete: 4 items could not be removed:\n"
              "HKEY_CURRENT_USER\\Software\\Run (value \"Example\")\n"
              "HKEY_LOCAL_MACHINE\\Software\\Example (access denied)\n"
              "C:\\App\\main.exe (in use)\n"
              "C:\\App (not empty)\n"
              "\nEnd any program that uses them, then remove them by hand or run the uninstall again "
              "(as an administrator where access was denied).");
    EXPECT_EQ(shown.caption, "Example Uninstall");
    EXPECT_EQ(shown.icon, Icon::Warning);
    EXPECT_EQ(shown.buttons, Buttons::Ok);
    EXPECT_TRUE(shown.owned);
    // Everything after what resisted was still worked through.
    EXPECT_EQ(partial.platform.files.count("C:\\App\\main.exe"), 1u);
    EXPECT_EQ(partial.platform.files.count("C:\\App\\readme.txt"), 0u);
}

// The message names eight items and counts the rest: 11 - 8 = 3. Files are worked through in
// script order, so file8 is the last one named and file9 must not appear.
TEST(UninstallerClosing, manyLeftItemsAreCountedWithTheFirstFewNamed)
{
    Removal run;
    std::string files = "[Files]\n";
    for (int i = 1; i <= 11; ++i) {
        const std::string path = "C:\\App\\file" + std::to_string(i) + ".dat";
        files += std::to_string(i) + "=" + path + "\n";
        run.platform.files.insert(path);
        run.platform.stuck[path] = FailureReason::AccessDenied;
    }
    run.removal(kMessages + files);
    ASSERT_EQ(run.ui.shown.size(), 1u);
    const std::string& text = run.ui.shown[0].text;
    EXPECT_THAT(text, HasSubstr("11 items could not be removed"));
    EXPECT_THAT(text, HasSubstr("C:\\App\\file8.dat (access denied)\n... and 3 more.\n"));
    EXPECT_EQ(text.find("file9.dat"), std::string::npos);
}

TEST(UninstallerClosing, leftItemsComeBeforeTheRestartQuestionAndInPlaceOfTheClaimBeforeTheAddress)
{
    const std::string script = "[Files]\n1=C:\\App\\main.exe\n";
    Removal restart;
    restart.platform.files = {"C:\\App\\main.exe"};
    restart.platform.stuck = {{"C:\\App\\main.exe", FailureReason::InUse}};
    // Taken in order: Ok closes the list of left items, and No answers the restart question that
    // follows.
    restart.ui.answers = {Answer::Ok, Answer::No};
    restart.removal(kMessages + "[General]\nUninstallRestart=1\n" + script);
    ASSERT_EQ(restart.ui.shown.size(), 2u);
    EXPECT_THAT(restart.ui.shown[0].text, HasSubstr("C:\\App\\main.exe (in use)"));
    EXPECT_EQ(restart.ui.shown[0].icon, Icon::Warning);
    EXPECT_EQ(restart.ui.shown[1].text, "Restart now?");

    Removal address;
    address.platform.files = {"C:\\App\\main.exe"};
    address.platform.stuck = {{"C:\\App\\main.exe", FailureReason::InUse}};
    address.ui.answers = {Answer::No};
    address.removal(kMessages + "[General]\nUninstallURL=https://example.org/\n" + script);
    ASSERT_EQ(address.ui.shown.size(), 1u);
    EXPECT_THAT(address.ui.shown[0].text, HasSubstr("1 item could not be removed:\nC:\\App\\main.exe (in use)\n"));
    // Here the list and the question share one dialog, so the list stands where the closing
    // message would be and a single answer is enough.
    EXPECT_THAT(address.ui.shown[0].text, testing::EndsWith("\n\nOpen the web page?"));
    EXPECT_EQ(address.ui.shown[0].text.find("Example was removed."), std::string::npos);
}

// DeleteFolderTree returns nothing, so the run can learn of the failure only by asking the
// platform afterwards. The stuck folder stays in `folders`, and lastFailure() supplies the reason.
TEST(UninstallerClosing, aForcedRemovalThatLeavesTheFolderSaysSo)
{
    Removal run;
    run.platform.folders = {"C:\\App"};
    run.platform.stuck = {{"C:\\App", FailureReason::NotEmpty}};
    run.removal(kMessages + "[General]\nInstallDir=C:\\App\nUninstallForce=1\n");
    ASSERT_EQ(run.ui.shown.size(), 1u);
    EXPECT_THAT(run.ui.shown[0].text, HasSubstr("1 item could not be removed:\nC:\\App (not empty)\n"));
}
