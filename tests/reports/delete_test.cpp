// Deleting a listed entry: what the user is asked and told, which line goes, and that the
// file is never damaged or loses a line posted by another machine meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include "entries.h"
#include "faultscope.h"
#include "fileholder.h"
#include "records/childprocess.h"
#include "records/text.h"
#include "reports/reports.h"
#include "scriptedmodal.h"
#include "sidefiles.h"
#include "tempdir.h"

using namespace horavia;
using test::Line;

namespace {

Line numbered(int n)
{
    Line l;
    l.date = 20050100 + n;
    l.employee = "Employee " + std::to_string(n);
    l.client = "Client " + std::to_string(n);
    l.hours = n + 0.5;
    return l;
}

std::string recordBytes(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& l : lines)
        out += encode(test::entryOf(l));
    return out;
}

class Deleting : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "time01.hvt";
    test::ScriptedModal modal;
    ReportGrid grid;

    void report(const std::vector<Line>& lines)
    {
        test::writeEntries(file, lines);
        rerun();
    }
    void rerun() { ASSERT_TRUE(RunOnScreenReport(file, ReportSelection{}, grid).completed()); }
    // The Delete key on a grid row, answered `answer`; true when the report is to run again.
    bool pressDelete(int row, MsgAnswer answer = MsgAnswer::Yes)
    {
        modal.messageAnswers.push_back(answer);
        return DeleteReportEntry(grid, row, true, file, modal);
    }
};

TEST_F(Deleting, TheFirstOfThreeLeavesTheOtherTwoByteForByte)
{
    report({numbered(1), numbered(2), numbered(3)});
    const std::string before = dir.readFile("time01.hvt");
    ASSERT_TRUE(pressDelete(1));
    EXPECT_EQ(modal.texts(),
              (std::vector<std::string>{
                  "Are you sure you want to delete 1.5 hours of employee Employee 1 from client Client 1 on "
                  "01/01/2005, comment \"work\"?",
                  "Time entry deleted."}));
    EXPECT_EQ(modal.messages[0].title, "Confirm Delete");
    EXPECT_EQ(modal.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(modal.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(modal.messages[1].title, "Information");
    EXPECT_EQ(dir.readFile("time01.hvt"), before.substr(EntryRecord::kLength));
    EXPECT_EQ(modal.busyDepth, 0);
}

TEST_F(Deleting, TheMiddleLineAndItsReservedBytesAndMarksStayIntactAround)
{
    std::vector<Line> lines{numbered(1), numbered(2), numbered(3)};
    lines[2].marked = 1;
    test::writeEntries(file, lines);
    ReportSelection all;
    all.showMarkedItems = true;
    ASSERT_TRUE(RunOnScreenReport(file, all, grid).completed());
    ASSERT_TRUE(pressDelete(2));
    const std::string bytes = recordBytes(lines);
    EXPECT_EQ(dir.readFile("time01.hvt"),
              bytes.substr(0, EntryRecord::kLength) + bytes.substr(2 * EntryRecord::kLength));
}

// The file is never removed, even on its last line: another machine may be opening it, and
// an empty entry file is a valid one.
TEST_F(Deleting, TheOnlyEntryLeavesTheFileEmpty)
{
    report({numbered(1)});
    ASSERT_TRUE(pressDelete(1));
    EXPECT_EQ(dir.readFile("time01.hvt"), "");
    EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
    EXPECT_EQ(modal.texts().back(), "Time entry deleted.");
    rerun();
    EXPECT_TRUE(grid.entries().empty());
}

TEST_F(Deleting, AnswerNoChangesNothing)
{
    report({numbered(1), numbered(2)});
    const std::string before = dir.readFile("time01.hvt");
    EXPECT_FALSE(pressDelete(2, MsgAnswer::No));
    EXPECT_EQ(modal.texts().back(), "No entry was deleted.");
    EXPECT_EQ(modal.lastMessage().title, "Information");
    EXPECT_EQ(dir.readFile("time01.hvt"), before);
}

TEST_F(Deleting, RowsWithoutAnEntryAndOtherKeysDoNothing)
{
    report({numbered(1), numbered(2)});
    grid.setRowCount(6); // blank rows below the totals row
    const std::string before = dir.readFile("time01.hvt");
    for (int row : {0, 3, 4, 5, 9})
        EXPECT_FALSE(DeleteReportEntry(grid, row, true, file, modal)) << row;
    EXPECT_FALSE(DeleteReportEntry(grid, 1, false, file, modal));
    // A summary row: text, no record number.
    grid.beginReport();
    grid.setRowCount(4);
    grid.setCell(1, kClientColumn, "Acme" + std::string(81, ' ') + "1");
    grid.setCell(1, kHoursColumn, "2.00");
    EXPECT_FALSE(DeleteReportEntry(grid, 1, true, file, modal));
    EXPECT_TRUE(modal.messages.empty());
    EXPECT_EQ(dir.readFile("time01.hvt"), before);
}

TEST_F(Deleting, AfterASortTheSelectedRowsEntryIsTheOneDeleted)
{
    std::vector<Line> lines{numbered(1), numbered(2), numbered(3)};
    lines[0].client = "Zeta";
    lines[1].client = "Mid";
    lines[2].client = "Alpha";
    report(lines);
    ASSERT_TRUE(SortReportRows(grid, 0, kClientColumn));
    ASSERT_EQ(grid.recordNumberAt(1), 3);
    ASSERT_TRUE(pressDelete(1));
    EXPECT_EQ(dir.readFile("time01.hvt"), recordBytes({lines[0], lines[1]}));
}

TEST_F(Deleting, AStaleRowIsRefusedAndNothingChanges)
{
    report({numbered(1), numbered(2), numbered(3)});
    // Another machine deleted the first line since the report: row 2 now names line 3.
    test::writeEntries(file, {numbered(2), numbered(3)});
    const std::string before = dir.readFile("time01.hvt");
    EXPECT_TRUE(pressDelete(2)); // the report runs again
    EXPECT_EQ(dir.readFile("time01.hvt"), before);
    EXPECT_NE(modal.texts().back().find("No entry was deleted"), std::string::npos);
    // Row 3's number is now past the end of the file.
    EXPECT_TRUE(pressDelete(3));
    EXPECT_EQ(dir.readFile("time01.hvt"), before);
}

TEST_F(Deleting, ALineAppendedSinceTheReportStays)
{
    report({numbered(1), numbered(2)});
    appendRecord(file, test::entryOf(numbered(3)));
    ASSERT_TRUE(pressDelete(1));
    EXPECT_EQ(modal.texts().back(), "Time entry deleted.");
    EXPECT_EQ(dir.readFile("time01.hvt"), recordBytes({numbered(2), numbered(3)}));
}

TEST_F(Deleting, AFileHeldByAnotherMachineIsReportedAndLeftAlone)
{
    report({numbered(1), numbered(2)});
    const std::string before = dir.readFile("time01.hvt");
    test::FileHolder holder(file);
    ASSERT_TRUE(holder.holding());
    EXPECT_FALSE(pressDelete(1));
    EXPECT_EQ(modal.texts().back(), "File being used by another user. Try again in a few moments\r\rFile: " +
                                        std::filesystem::absolute(file).string());
    EXPECT_EQ(modal.lastMessage().title, "Message");
    holder.release();
    EXPECT_EQ(dir.readFile("time01.hvt"), before);
}

TEST_F(Deleting, AFailureAtAnyStepIsReportedAndLeavesTheFileAsItWas)
{
    for (RecordIoStep step : {RecordIoStep::SizeQuery, RecordIoStep::Read, RecordIoStep::Write, RecordIoStep::Flush,
                              RecordIoStep::Commit}) {
        // (The folder is flushed only when a journal is first made, which the report's own
        // open has done here: records_test covers a failure there.)
        report({numbered(1), numbered(2), numbered(3)});
        const std::string before = dir.readFile("time01.hvt");
        modal.messages.clear();
        {
            test::FaultScope fault(step);
            EXPECT_TRUE(pressDelete(2));
        }
        EXPECT_EQ(modal.texts().back().rfind("The entry could not be deleted: ", 0), 0u) << static_cast<int>(step);
        EXPECT_EQ(modal.lastMessage().icon, MsgIcon::Exclamation);
        EXPECT_EQ(dir.readFile("time01.hvt"), before) << static_cast<int>(step);
        EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
        EXPECT_FALSE(std::filesystem::exists(dir / "time01.hvt.hvj.new"));
    }
}

TEST_F(Deleting, AFailureAfterTheNewFileIsInPlaceIsNotToldAsNoDeletion)
{
    report({numbered(1), numbered(2), numbered(3)});
    {
        test::FaultScope fault(RecordIoStep::Close);
        EXPECT_TRUE(pressDelete(2));
    }
    EXPECT_EQ(dir.readFile("time01.hvt"), recordBytes({numbered(1), numbered(3)}));
    const std::string told = modal.texts().back();
    EXPECT_EQ(told.rfind("Time entry deleted, but ", 0), 0u) << told;
    EXPECT_EQ(told.find("could not be deleted"), std::string::npos);
    EXPECT_EQ(modal.lastMessage().icon, MsgIcon::Exclamation);
}

// Every question and every outcome is shown with the entry file let go: a message waiting
// for the user while the file is held would keep every other machine out of it.
TEST_F(Deleting, NoMessageWaitsWhileTheFileIsHeld)
{
    struct Case {
        const char* what;
        MsgAnswer answer;
        bool stale;
        bool failing;
    };
    for (const Case& c : {Case{"deleted", MsgAnswer::Yes, false, false}, Case{"not asked for", MsgAnswer::No, false, false},
                          Case{"stale", MsgAnswer::Yes, true, false}, Case{"failed", MsgAnswer::Yes, false, true}}) {
        report({numbered(1), numbered(2), numbered(3)});
        if (c.stale)
            test::writeEntries(file, {numbered(2), numbered(3)});
        std::vector<bool> freeWhileShown;
        modal.onMessage = [&](const MessageRequest&) {
            test::FileHolder other(file);
            freeWhileShown.push_back(other.holding());
        };
        {
            std::optional<test::FaultScope> fault;
            if (c.failing)
                fault.emplace(RecordIoStep::Flush);
            pressDelete(2, c.answer);
        }
        modal.onMessage = {};
        EXPECT_EQ(freeWhileShown, std::vector<bool>(2, true)) << c.what;
    }
}

// A scratch journal an earlier run left is dropped; a file of the user's that happens to
// bear the old scratch name (the entry file's name less four characters, plus ".tmp") is
// no longer touched.
TEST_F(Deleting, ALeftoverScratchJournalGoesAndOtherFilesStay)
{
    report({numbered(1), numbered(2), numbered(3)});
    dir.writeFile("time01.hvt.hvj.new", "an earlier run's");
    dir.writeFile("time01.tmp", "the user's own");
    ASSERT_TRUE(pressDelete(2));
    ASSERT_TRUE(pressDelete(1));
    EXPECT_EQ(dir.readFile("time01.hvt"), recordBytes({numbered(3)}));
    EXPECT_FALSE(std::filesystem::exists(dir / "time01.hvt.hvj.new"));
    EXPECT_EQ(dir.readFile("time01.tmp"), "the user's own");
}

// Another machine deletes the shown line and a twin differing only where the report shows
// nothing moves up to its number: that twin, perhaps billed and marked, is not deleted.
TEST_F(Deleting, ATwinThatDiffersOnlyInUnshownBytesIsNotDeleted)
{
    struct Twin {
        const char* what;
        void (*change)(Line&);
    };
    const Twin twins[] = {
        {"marked", [](Line& l) { l.marked = 1; }},
        {"job number", [](Line& l) { l.jobNo = 4; }},
        {"client number", [](Line& l) { l.clientNo = 9; }},
    };
    for (const Twin& t : twins) {
        Line twin = numbered(2);
        t.change(twin);
        test::writeEntries(file, {numbered(1), numbered(2), twin});
        ReportSelection all;
        all.showMarkedItems = true;
        ASSERT_TRUE(RunOnScreenReport(file, all, grid).completed());
        ASSERT_EQ(grid.recordNumberAt(2), 2);
        test::writeEntries(file, {numbered(1), twin}); // record 2 deleted elsewhere
        const std::string before = dir.readFile("time01.hvt");
        modal.messages.clear();
        EXPECT_TRUE(pressDelete(2)) << t.what;
        EXPECT_EQ(modal.texts().back().rfind("This entry has been changed or moved", 0), 0u) << t.what;
        EXPECT_EQ(dir.readFile("time01.hvt"), before) << t.what;
    }
}

TEST(DeleteQuestion, HoursAsAPlainNumberNamesTrimmedWithTheDateAndComment)
{
    struct Case {
        int date;
        const char* comment;
        const char* expected;
    };
    // Lines alike in employee, client and hours are told apart by their date and comment.
    const Case cases[] = {
        {20261101, "  Year end",
         "Are you sure you want to delete 8 hours of employee Walsh from client Client 1 on 01/11/2026, comment "
         "\"Year end\"?"},
        {20261201, "", "Are you sure you want to delete 8 hours of employee Walsh from client Client 1 on 01/12/2026?"},
        // A date that is not eight digits (written by another program) is named as shown.
        {11, "x", "Are you sure you want to delete 8 hours of employee Walsh from client Client 1 on 1111, "
                  "comment \"x\"?"},
    };
    for (const Case& c : cases) {
        ReportGrid grid;
        Line l = numbered(1);
        l.hours = 8;
        l.employee = "  Walsh";
        l.date = c.date;
        l.comment = c.comment;
        grid.beginReport();
        grid.addEntry(test::entryOf(l), 1);
        EXPECT_EQ(deleteQuestion(grid, 1), c.expected);
    }
}

// Lines of one file as (comment, charge) texts, in file order.
std::vector<std::string> commentsOf(const std::filesystem::path& file)
{
    std::vector<EntryRecord> records;
    EXPECT_EQ(readAllRecords(file, records), FileStatus::Ok);
    std::vector<std::string> out;
    for (const EntryRecord& r : records)
        out.push_back(trimSpaces(r.Comment));
    return out;
}

TEST(DeletingUnderLoad, APostingProcessLosesNothingWhileLinesAreDeleted)
{
    test::TempDir dir;
    const auto file = dir / "time01.hvt";
    std::vector<Line> lines;
    for (int n = 1; n <= 60; ++n) {
        Line l = numbered(n);
        l.comment = "old " + std::to_string(n);
        lines.push_back(l);
    }
    test::writeEntries(file, lines);
    constexpr int kPosted = 150;
    test::ChildProcess poster(test::buildPath(HORAVIA_POST_LINES_EXE), {file.string(), std::to_string(kPosted)});
    ASSERT_TRUE(poster.started());
    // Delete the first line over and over while the poster appends.
    int deleted = 0;
    while (deleted < 50) {
        const DeleteResult r = deleteEntryRecord(file, 1, [](const EntryRecord&) { return true; });
        if (r.status == DeleteStatus::InUse) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            continue;
        }
        ASSERT_EQ(r.status, DeleteStatus::Deleted) << r.error;
        ++deleted;
    }
    ASSERT_EQ(poster.wait(), 0);
    const std::vector<std::string> now = commentsOf(file);
    std::vector<std::string> old, posted;
    for (const std::string& c : now)
        (c.rfind("old ", 0) == 0 ? old : posted).push_back(c);
    // The ten old lines not deleted, in order, and every posted line exactly once, in order.
    ASSERT_EQ(old.size(), 10u);
    EXPECT_EQ(old.front(), "old 51");
    ASSERT_EQ(posted.size(), static_cast<std::size_t>(kPosted));
    for (int n = 1; n <= kPosted; ++n)
        EXPECT_EQ(posted[static_cast<std::size_t>(n - 1)], "post " + std::to_string(n));
}

#ifndef _WIN32
// Two hundred processes: too slow to start under Wine, and the rewrite underneath has its
// own test of killed processes there.
TEST(DeletingUnderLoad, AProcessKilledAtAnyMomentLeavesAWholeOldOrNewFile)
{
    test::TempDir dir;
    const auto file = dir / "time01.hvt";
    std::vector<Line> lines;
    for (int n = 1; n <= 400; ++n)
        lines.push_back(numbered(n));
    const std::string original = recordBytes(lines);
    std::mt19937 random(15);
    int cut = 0;
    for (int trial = 0; trial < 200; ++trial) {
        dir.writeFile("time01.hvt", original);
        test::ChildProcess child(test::buildPath(HORAVIA_DELETE_FIRST_EXE), {file.string()});
        ASSERT_TRUE(child.started());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
        child.kill();
        // Whatever moment the kill hit, the file is the original less some first lines once
        // it is next opened (the open finishes a deletion the kill cut short).
        {
            RecordFile f(EntryRecord::kLength);
            ASSERT_EQ(f.open(file), FileStatus::Ok) << f.lastError();
            ASSERT_TRUE(f.close());
        }
        const std::string now = dir.readFile("time01.hvt");
        ASSERT_EQ(now.size() % EntryRecord::kLength, 0u) << "trial " << trial;
        ASSERT_GE(now.size(), 2 * EntryRecord::kLength) << "trial " << trial;
        ASSERT_EQ(now, original.substr(original.size() - now.size())) << "trial " << trial;
        cut += now.size() != original.size();
    }
    // The kills did land while deletions were under way.
    EXPECT_GT(cut, 0);
}
#endif

} // namespace

// A deletion whose journal is committed takes effect at the file's next open: the user is told
// it is deleted and will be completed, never that it could not be deleted.
TEST_F(Deleting, AFailureAfterTheJournalIsCommittedIsToldAsADeletionToBeCompleted)
{
    report({numbered(1), numbered(2), numbered(3)});
    {
        bool applying = false;
        test::FaultScope fault([&](RecordIoStep s) {
            applying = applying || s == RecordIoStep::Apply;
            return applying && s == RecordIoStep::Write;
        });
        EXPECT_TRUE(pressDelete(2));
    }
    const std::string told = modal.texts().back();
    EXPECT_EQ(told.rfind("Time entry deleted; ", 0), 0u) << told;
    EXPECT_NE(told.find("will be completed"), std::string::npos) << told;
    EXPECT_EQ(told.find("could not be deleted"), std::string::npos) << told;
    RecordFile f(EntryRecord::kLength);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("time01.hvt"), recordBytes({numbered(1), numbered(3)}));
}
