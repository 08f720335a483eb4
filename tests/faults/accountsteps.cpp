/*
 * Runs each step against a folder passed in and answers with a ChildResult: a success flag and a
 * text. Deleting and marking run the report afresh, find the line in its grid by writer and
 * number, and hand the record number found there to the call that changes the file, so no record
 * number is carried from one step to the next. Failures met while working on the entry file share
 * one helper, which opens that file again. The kill step installs its record-file hooks before it
 * starts, and a successful kill never returns.
 */
#include "accountsteps.h"

#include <csignal>
#include <unistd.h>

#include "backup/backup.h"
#include "faultlines.h"
#include "killsteps.h"
#include "records/itemtext.h"
#include "records/programstate.h"
#include "records/recordfault.h"
#include "reports/reportrun.h"
#include "scriptedmodal.h"
#include "timesheet/posting.h"

namespace fs = std::filesystem;

namespace horavia::test::steps {

std::string describe(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& l : lines)
        out += (out.empty() ? "" : " ") + std::to_string(l.writer) + "." + std::to_string(l.line) + (l.marked ? "*" : "");
    return out;
}

namespace {

// What an open of the file says now, when it fails.
std::string openSays(const fs::path& file)
{
    // Not a passive look: an open also finishes a rewrite that a kill cut short, so the file may
    // differ afterwards.
    RecordFile f(1);
    if (f.open(file) != FileStatus::Ok)
        return f.lastError();
    f.close();
    return {};
}

ChildResult failure(std::string what, const fs::path& file)
{
    for (char& c : what)
        c = c == '\r' ? ' ' : c;
    const std::string open = openSays(file);
    if (!open.empty() && what.find(open) == std::string::npos)
        what += " [an open now says: " + open + "]";
    return {false, what};
}

// The On Screen report of every line not marked.
bool runReport(const fs::path& folder, ReportGrid& grid, ChildResult& result)
{
    const ReportRunResult run = RunOnScreenReport(folder / kEntryFile, ReportSelection{}, grid);
    // The result is written only on failure; on success it stays as the caller made it.
    if (!run.completed())
        result = failure("report: " + run.error, folder / kEntryFile);
    return run.completed();
}

// The report's row of a line, 0 when it does not show.
int rowOf(const ReportGrid& grid, int writer, int line)
{
    // Grid rows count from 1, which leaves 0 free to mean not found.
    for (int row = 1; row <= static_cast<int>(grid.entries().size()); ++row) {
        const LineId id = test::identify(grid.entryAt(row)->charge);
        if (id.writer == writer && id.line == line)
            return row;
    }
    return 0;
}

} // namespace

// Posts one line as the entry form does.
ChildResult post(const fs::path& folder, int writer, int line)
{
    // This moves the whole process and is not undone. The folder is used again below, so a
    // relative path would then resolve from inside itself.
    if (::chdir(folder.c_str()) != 0)
        return {false, "cannot enter " + folder.string()};
    ProgramState state;
    state.SavedDataPath = folder.string();
    state.EntryFileName = kEntryFile;
    const EntryRecord r = test::faultLine(writer, line);
    EntryBatch batch;
    batch.add(BatchLine{r.EmployeeNo, r.ClientNo, r.CategoryNo, r.JobNo, r.Hours, r.Rate, r.Charge},
              PanelRow{ItemText(r.ClientName, r.ClientNo), {}, {}, r.Comment, {}});
    test::ScriptedModal modal;
    if (PostBatch(batch, state, modal, [&](int) { return r; }) == PostOutcome::Posted)
        return {true, {}};
    // The outcome alone gives no reason, so the reason is taken from the dialog texts, joined as
    // "first / second".
    std::string said;
    for (const std::string& text : modal.texts())
        said += (said.empty() ? "" : " / ") + text;
    return failure("posting: " + said, folder / kEntryFile);
}

ChildResult report(const fs::path& folder)
{
    ReportGrid grid;
    ChildResult result;
    if (!runReport(folder, grid, result))
        return result;
    std::vector<Line> rows;
    for (int row = 1; row <= static_cast<int>(grid.entries().size()); ++row) {
        const LineId id = test::identify(grid.entryAt(row)->charge);
        // The mark keeps its default of false, so no star appears in the text.
        rows.push_back({id.writer, id.line});
    }
    return {true, describe(rows)};
}

// Deletes a line from the report, as the Reports window does.
ChildResult deleteLine(const fs::path& folder, int writer, int line)
{
    ReportGrid grid;
    ChildResult result;
    if (!runReport(folder, grid, result))
        return result;
    const int row = rowOf(grid, writer, line);
    if (row == 0)
        return {false, "the report does not show the line"};
    const ReportRow& shown = *grid.entryAt(row);
    // The predicate compares the stored record with the row shown, so a record number that has
    // come to hold another line is not deleted.
    const DeleteResult r = deleteEntryRecord(folder / kEntryFile, grid.recordNumberAt(row),
                                             [&](const EntryRecord& e) { return grid.rowShows(shown, e); });
    if (r.status == DeleteStatus::Deleted && r.error.empty())
        return {true, {}};
    return failure("deleting: " + r.error, folder / kEntryFile);
}

// Marks one line listed by the report.
ChildResult markLine(const fs::path& folder, int writer, int line)
{
    ReportGrid grid;
    ChildResult result;
    if (!runReport(folder, grid, result))
        return result;
    const int row = rowOf(grid, writer, line);
    if (row == 0)
        return {false, "the report does not show the line"};
    // Marking covers every entry in the grid it gets, so the report's own grid would mark all its
    // lines. If the line sits at record 5, this one holds a single row with number 5.
    ReportGrid listed;
    listed.beginReport();
    listed.addEntry(decodeEntry(encode(test::faultLine(writer, line))), grid.recordNumberAt(row));
    const MarkResult r = markEntries(folder / kEntryFile, listed);
    if (r.status == MarkStatus::Marked && r.error.empty())
        return {true, {}};
    return failure("marking: " + r.error, folder / kEntryFile);
}

ChildResult restore(const fs::path& archive, const fs::path& folder)
{
    const ZipResult r = RestoreDataFiles(archive, folder);
    if (r == ZipResult::Ok)
        return {true, {}};
    ChildResult f = failure("restoring: result " + std::to_string(static_cast<int>(r)), folder / kEntryFile);
    // The helper has looked only at the entry file, so the client list gets its own check.
    if (const std::string list = openSays(folder / kListFile); !list.empty())
        f.text += " [an open of " + std::string(kListFile) + " says: " + list + "]";
    return f;
}

ChildResult killedIn(const fs::path& folder, int step, KillAt at)
{
    // Set by the first hook and read by the second; it is never cleared, so it lasts as long as
    // the process.
    static bool noted = false;
    setRecordIoFault([at](RecordIoStep s) {
        if (at == KillAt::JournalInPlace && s == RecordIoStep::Apply)
            std::raise(SIGKILL);
        noted |= s == RecordIoStep::Intent;
        return false;
    });
    setRecordIoWatch([at](const RecordIoChange& c) {
        // A flush of the entry file before any Intent step passes, as does a flush of another
        // file; the first entry file flush after an Intent kills.
        if (at == KillAt::NoteInPlace && noted && c.kind == RecordIoChange::Kind::Flush &&
            c.file.filename() == kEntryFile)
            std::raise(SIGKILL);
        return false;
    });
    const bool done = test::killStep(folder, step);
    // Getting here at all is a failure, even when the step itself succeeded.
    return failure(done ? "the step ended before it was killed" : "the step failed before it was killed",
                   folder / kEntryFile);
}

} // namespace horavia::test::steps
