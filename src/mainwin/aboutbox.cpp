/*
 * Carries out the about box's actions on ProgramState and the files, with messages going through
 * ModalService, so none of it needs a window of its own. A rebuild asks first, runs
 * RebuildListFiles, reports the outcome and, when a list was rebuilt, turns exact-name matching on
 * through the same function the tick box uses. The text helpers at the top serve the report of an
 * incomplete rebuild. The page functions look in two folders and hand back a path, with a message
 * for the caller to show when the page is in neither.
 */
#include "aboutbox.h"

#include <algorithm>

#include <vector>

#include "mainwin.h"
#include "records/formhelpers.h"
#include "records/text.h"

namespace horavia {
namespace {

std::string listWords(RebuildList list)
{
    switch (list) {
    case RebuildList::Clients:
        return "the client file";
    case RebuildList::Categories:
        return "the category file";
    case RebuildList::Jobs:
        return "the job file";
    case RebuildList::Employees:
        return "the employee file";
    }
    // Reached only by a value outside the four cases; the report would then show a gap where the
    // file's name belongs.
    return {};
}

// "a", "a and b", "a, b and c".
std::string joinWords(const std::vector<std::string>& words)
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The separator goes in front of a word, so an empty list gives an empty string. With
        // three words, i = 1 adds ", " and i = 2, where i + 1 equals the size, adds " and ".
        if (i > 0)
            out += i + 1 == words.size() ? " and " : ", ";
        out += words[i];
    }
    return out;
}

// Meant for a list whose status is not Ok: every status other than InUse is worded as a read or
// write failure, with the error text added when there is one.
std::string whyNot(const ListRebuild& list)
{
    const std::string file = "'" + list.file + "'";
    std::string why = list.status == FileStatus::InUse ? file + " is being used by another user"
                                                       : file + " could not be read or written" +
                                                             (list.error.empty() ? "" : ": " + list.error);
    if (list.added > 0)
        why +=
            "; " + std::to_string(list.added) + (list.added == 1 ? " name was" : " names were") + " added before that";
    return why;
}

} // namespace

std::string AboutVersionText()
{
    return trimSpaces(programVersionText());
}

void SetExactNameOnly(ProgramState& state, ModalService& modal, bool on)
{
    state.ExactNameOnly = on;
    const std::filesystem::path folder = installationFolder(state);
    std::string error;
    if (!storeExactNameOnly(folder, on, &error))
        modal.inform("The exact name setting could not be saved in '" + displayPath(folder / kSettingsFile) +
                         "'. It applies until the program ends." + (error.empty() ? "" : "\r\r" + error),
                     kProgramTitle, MsgIcon::Exclamation);
}

void ShowMarkedItemsAgain(ProgramState& state, ModalService& modal)
{
    if (state.ShowMarkedItems)
        return;
    state.ShowMarkedItems = true;
    modal.inform(kMarkedItemsText, kHelpTitle, MsgIcon::Information);
}

RebuildOutcome RunListRebuild(ProgramState& state, ModalService& modal, const std::filesystem::path& dataFolder)
{
    RebuildOutcome outcome;
    // F10 is the menu key of many desktops: the warning can be backed out of.
    if (modal.message({kRebuildStartText, kRebuildTitle, MsgIcon::Information, MsgButtons::OkCancel, 0}) !=
        MsgAnswer::Ok) {
        // Nothing has been read or written yet, and ExactNameOnly stays as it was.
        outcome.cancelled = true;
        return outcome;
    }
    {
        // The inner block ends the guard's life before any result message is shown.
        BusyGuard busy(modal);
        outcome = RebuildListFiles(dataFolder);
    }
    // An entry file that opens but is empty is reported as not found, and the early return leaves
    // ExactNameOnly alone.
    if (outcome.entryFile == FileStatus::Ok && outcome.entryFileEmpty) {
        modal.inform(kEntryFileNotFoundText, kNotFoundTitle, MsgIcon::Exclamation);
        return outcome;
    }
    if (outcome.complete())
        modal.inform(kRebuiltText, kProgramTitle, MsgIcon::Information);
    else
        modal.inform(RebuildIncompleteText(outcome), kRebuildTitle, MsgIcon::Exclamation);
    // Rebuilt items have new record numbers, so reports must match them by name.
    if (outcome.anyListRebuilt())
        SetExactNameOnly(state, modal, true);
    return outcome;
}

std::string RebuildIncompleteText(const RebuildOutcome& outcome)
{
    // Waiting helps a file another machine holds, never a damaged file or a refused permission.
    const std::string retry = "Try again in a few moments.";
    // A failed entry file is reported by itself, without going through the lists one by one.
    if (outcome.entryFile != FileStatus::Ok) {
        const bool inUse = outcome.entryFile == FileStatus::InUse;
        const std::string problem =
            inUse ? "is being used by another user"
                  : "could not be read" + (outcome.entryFileError.empty() ? "" : ": " + outcome.entryFileError);
        return "The rebuild is incomplete: '" + std::string(kRebuildEntryFile) + "' " + problem +
               ".\n\nNo client, employee, category or job file was rebuilt." + (inUse ? " " + retry : "");
    }
    // One list in use is enough to add the retry advice, even if others failed for a different
    // reason.
    const bool anyInUse = std::any_of(outcome.lists.begin(), outcome.lists.end(),
                                      [](const ListRebuild& l) { return l.status == FileStatus::InUse; });
    std::vector<std::string> rebuilt, notRebuilt;
    for (const ListRebuild& list : outcome.lists) {
        if (list.status == FileStatus::Ok)
            rebuilt.push_back(listWords(list.list));
        else
            notRebuilt.push_back(listWords(list.list) + " (" + whyNot(list) + ")");
    }
    return "The rebuild is incomplete.\n\nRebuilt: " + (rebuilt.empty() ? std::string("none") : joinWords(rebuilt)) +
           ".\nNot rebuilt: " + joinWords(notRebuilt) +
           ".\n\nNothing that was already in these files has been changed." + (anyInUse ? " " + retry : "") +
           " Names already in a file are not added again.";
}

std::filesystem::path InstalledPagesFolder(const std::filesystem::path& programFolder)
{
    // For a program in "/usr/bin" this gives "/usr/share/horavia". The folder must come without a
    // trailing separator, since parent_path would then drop only that. lexically_normal works on
    // the text alone and does not look at the disk.
    return (programFolder.parent_path() / "share" / "horavia").lexically_normal();
}

BundledPage FindBundledPage(const ProgramState& state, const std::string& page)
{
    // The program folder is tried first, so its copy wins when both places have the page.
    const std::filesystem::path beside = state.ProgramFolder / page;
    if (FileExists(beside))
        return {beside, {}};
    const std::filesystem::path installed = InstalledPagesFolder(state.ProgramFolder) / page;
    if (FileExists(installed))
        return {installed, {}};
    // The path is filled in even when the page is missing, so callers must test missingText, not
    // path.
    return {beside, "'" + page + "' was not found in the program folder (" + displayPath(state.ProgramFolder) +
                        ") nor in " + displayPath(installed.parent_path()) + "."};
}

std::string BrowserFailedText(const std::filesystem::path& page)
{
    return "The default browser could not be started to show '" + displayPath(page) + "'.";
}

} // namespace horavia
