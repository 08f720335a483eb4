// The reads behind the hours-today window on real entry files, and the session that
// holds the window's state between them.
#include <gtest/gtest.h>

#include <fstream>

#include "fileholder.h"
#include "fixedclock.h"
#include "hourstoday/hourstoday.h"
#include "records/formhelpers.h"
#include "records/childprocess.h"
#include "records/recordfile.h"
#include "records/text.h"
#include "scriptedmodal.h"
#include "tempdir.h"

using namespace horavia;

namespace {

// Dates are yyyymmdd numbers and hoursRaw counts ten-thousandths of an hour, so 5000 is half an
// hour. The defaults let a test give just the first three members when client, category and job do
// not matter.
struct Line {
    std::int64_t date;
    const char* employee;
    std::int64_t hoursRaw;
    const char* client = "Acme Ltd";
    const char* category = "Audit";
    const char* job = " N/A";
};

// The two numbers go in differently: the date is a whole number that fromWhole scales, while the
// hours are already scaled and go in through fromRaw.
EntryRecord recordOf(const Line& l)
{
    EntryRecord r;
    r.EntryDate = Currency::fromWhole(l.date);
    r.EmployeeName = l.employee;
    r.ClientName = l.client;
    r.CategoryName = l.category;
    r.JobName = l.job;
    r.Comment = "work";
    r.Hours = Currency::fromRaw(l.hoursRaw);
    return r;
}

// Lines are appended one by one, so file order is the order of the list, which several tests rely
// on. A failed ASSERT here leaves this helper but not the test that called it.
void append(const std::filesystem::path& file, std::initializer_list<Line> lines)
{
    for (const Line& l : lines)
        ASSERT_EQ(appendRecord(file, recordOf(l)), FileStatus::Ok);
}

// Stored names are padded to 30 characters; trimming a copy lets a test compare against plain
// literals.
std::vector<std::string> trimmedAll(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& n : names)
        out.push_back(trimSpaces(n));
    return out;
}

constexpr std::int64_t kHour = 10000;
constexpr std::int64_t kOneTwenty = 13333; // 1 h 20 min as stored

// The file does not exist until a test appends to it or reads it. dir has to stay declared before
// file, whose initialiser uses it.
class DayFile : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "time01.hvt";
    const Currency today = Currency::fromWhole(20010315);
};

// The window is a difference of yyyymmdd numbers, not of calendar days: 20010315 - 20010216 is 99
// and counts, 20010315 - 20010215 is 100 and does not. There is no upper limit, so a later date is
// in. recordCount is the size of the whole file, including the record outside the window.
TEST_F(DayFile, ActiveEmployeesAreDistinctTrimmedCaseSensitiveAndSortedIgnoringCase)
{
    append(file, {{20010315, "smith", kHour},
                  {20010216, "Brown", kHour},    // 99 days' worth of digits: in
                  {20010215, "Outside", kHour},  // 100: out
                  {20010401, "Later", kHour},    // after today: in
                  {20010315, "Smith", kHour},    // differs only in case: a second entry
                  {20010314, "  Brown ", kHour}, // the same name once trimmed
                  {20010310, "anders", kHour}});
    const ActiveEmployees active = ListActiveEmployees(file, today);
    ASSERT_EQ(active.status, FileStatus::Ok);
    EXPECT_EQ(active.recordCount, 7);
    EXPECT_EQ(trimmedAll(active.names), (std::vector<std::string>{"anders", "Brown", "Later", "smith", "Smith"}));
    // Kept as first stored, padding included.
    EXPECT_EQ(active.names[1], "Brown" + std::string(25, ' '));
}

// Over a year end the digits jump: 20010110 - 20001211 is 8899 and 20010110 - 20001210 is 8900, so
// a plain limit of 100 would lose December altogether. The same day of the month before is still
// the first one left out.
TEST_F(DayFile, JanuaryReachesBackIntoDecemberOnly)
{
    append(file, {{20001211, "December 11", kHour},
                  {20001210, "December 10", kHour},
                  {20001130, "November", kHour},
                  {20010105, "January", kHour}});
    const ActiveEmployees active = ListActiveEmployees(file, Currency::fromWhole(20010110));
    EXPECT_EQ(trimmedAll(active.names), (std::vector<std::string>{"December 11", "January"}));
}

// Nothing is appended first, so this read meets a path that does not exist yet, and that counts as
// success with no records rather than as an error.
TEST_F(DayFile, EmptyFileHasNoRecordsAndNoEmployees)
{
    const ActiveEmployees active = ListActiveEmployees(file, today);
    EXPECT_EQ(active.status, FileStatus::Ok);
    EXPECT_EQ(active.recordCount, 0);
    EXPECT_TRUE(active.names.empty());
    EXPECT_TRUE(std::filesystem::exists(file)); // opened as any record file is: created empty
}

// "0" and ".00" mean different things: Idle has no line on the day, Zero has one whose hours are
// nil. Bob's 5000 - 7500 leaves -2500, written "-.25" without a leading zero. The results follow
// the order of the names passed in, not that of the file.
TEST_F(DayFile, TotalsAreExactSumsFormattedOnce)
{
    append(file, {{20010315, "Ann", kOneTwenty},
                  {20010315, "Ann", kOneTwenty},
                  {20010315, "Ann", kOneTwenty},
                  {20010315, "Zero", 0},
                  {20010315, "Bob", 5000},
                  {20010315, "Bob", -5000 - 2500},
                  {20010314, "Idle", kHour},
                  {20010315, "Stranger", kHour}}); // not in the list: ignored
    std::vector<std::string> names;
    // The names go in as 30-character fields, the form in which ListActiveEmployees returns them.
    for (const char* n : {"Ann", "Bob", "Idle", "Zero"})
        names.push_back(encodeTextField(n, 30));
    const DayTotals totals = ComputeDayTotals(file, 8, today, names);
    ASSERT_EQ(totals.status, FileStatus::Ok);
    // 3 x 1.3333 = 3.9999 shows as 4.00; re-reading a rounded running total gave 3.99.
    EXPECT_EQ(totals.hours, (std::vector<std::string>{"4.00", "-.25", "0", ".00"}));
}

// The second argument limits how many records are read from the start. With 2, the third line (4
// h) is not reached and Ann has 2.00; with 3 she has 2 + 4 = 6.00. The 1.00 of "ann" is kept apart
// throughout.
TEST_F(DayFile, TotalsMatchTheNameCaseSensitivelyAndReadOnlyTheCountedRecords)
{
    append(file, {{20010315, "ann", kHour}, {20010315, "Ann", 2 * kHour}, {20010315, "Ann", 4 * kHour}});
    const std::vector<std::string> names{encodeTextField("Ann", 30), encodeTextField("ann", 30)};
    EXPECT_EQ(ComputeDayTotals(file, 3, today, names).hours, (std::vector<std::string>{"6.00", "1.00"}));
    EXPECT_EQ(ComputeDayTotals(file, 2, today, names).hours, (std::vector<std::string>{"2.00", "1.00"}));
    // A count larger than the file (a line deleted since) reads what is there.
    EXPECT_EQ(ComputeDayTotals(file, 9, today, names).hours, (std::vector<std::string>{"6.00", "1.00"}));
}

// Names match once trimmed but with case kept, so " Ann" belongs to Ann and "ann" does not. The
// zero-hour line is left out of the lines yet still counted in recordCount. Zeta before Acme shows
// that nothing is sorted.
TEST_F(DayFile, DetailListsNonZeroLinesOfTheDayInFileOrder)
{
    append(file, {{20010315, "Ann", 5000, "Zeta Ltd", "Tax", "VAT J/F"},
                  {20010315, "Ann", 0, "Hidden", "Tax", " N/A"},
                  {20010314, "Ann", kHour, "Yesterday", "Tax", " N/A"},
                  {20010315, "ann", kHour, "Other case", "Tax", " N/A"},
                  {20010315, " Ann", kOneTwenty, "Acme Ltd", "Audit", " N/A"}});
    const DayDetail detail = ListDayDetail(file, today, "Ann" + std::string(27, ' '));
    ASSERT_EQ(detail.status, FileStatus::Ok);
    EXPECT_EQ(detail.recordCount, 5);
    ASSERT_EQ(detail.lines.size(), 2u);
    // Compared untrimmed to pin the width: text comes back as the full 30-character field, here 8
    // + 22.
    EXPECT_EQ(detail.lines[0].ClientName, "Zeta Ltd" + std::string(22, ' '));
    EXPECT_EQ(detail.lines[0].CategoryName, "Tax" + std::string(27, ' '));
    EXPECT_EQ(detail.lines[0].JobName, "VAT J/F" + std::string(23, ' '));
    EXPECT_EQ(detail.lines[0].Hours, ".50");
    EXPECT_EQ(trimSpaces(detail.lines[1].ClientName), "Acme Ltd");
    EXPECT_EQ(detail.lines[1].Hours, "1.33");
}

TEST_F(DayFile, ATornTrailingRecordIsNotARecord)
{
    append(file, {{20010315, "Ann", kHour}});
    // Most of a second record of today (230 bytes would round up to 2 records): a
    // posting cut off part-way, or one still being written.
    const std::string torn = encode(recordOf({20010315, "Ann", 5 * kHour})).substr(0, 200);
    // Binary mode keeps the bytes unchanged. The stream is a temporary, closed at the end of the
    // statement, so the bytes are in the file before the first read.
    std::ofstream(file, std::ios::binary | std::ios::app) << torn;

    const ActiveEmployees active = ListActiveEmployees(file, today);
    ASSERT_EQ(active.status, FileStatus::Ok);
    EXPECT_EQ(active.recordCount, 1);
    EXPECT_EQ(ComputeDayTotals(file, active.recordCount, today, active.names).hours,
              (std::vector<std::string>{"1.00"}));
    // Even a caller that asks for 2 records gets the whole one alone.
    EXPECT_EQ(ComputeDayTotals(file, 2, today, active.names).hours, (std::vector<std::string>{"1.00"}));
    const DayDetail detail = ListDayDetail(file, today, "Ann");
    EXPECT_EQ(detail.recordCount, 1);
    EXPECT_EQ(detail.lines.size(), 1u);
}

// The record is written before the file is held, and the holder is checked first, since without a
// real hold the expectations below would prove nothing. Each of the three reads has to report the
// state itself.
TEST_F(DayFile, AFileHeldElsewhereIsReportedInUse)
{
    append(file, {{20010315, "Ann", kHour}});
    test::FileHolder holder(file);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(ListActiveEmployees(file, today).status, FileStatus::InUse);
    EXPECT_EQ(ComputeDayTotals(file, 1, today, {"Ann"}).status, FileStatus::InUse);
    EXPECT_EQ(ListDayDetail(file, today, "Ann").status, FileStatus::InUse);
}

// --- the session ---

class Session : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScriptedModal modal;
    // Today is fixed at 13 December 2024, so lines dated 20241213 are the ones summed at opening.
    test::FixedClock clock{Date{2024, 12, 13}};
    ProgramState state;
    HoursTodaySession session;

    // Entering the directory makes the relative name used by append and by the session mean the
    // same file. The trailing spaces are deliberate: the session has to drop them from both the
    // file name and the folder.
    void SetUp() override
    {
        dir.enter();
        state.EntryFileName = "time01.hvt ";
        state.SavedDataPath = dir.path().string() + "   ";
    }
};

// "Old" is outside the window (20241213 - 20241001 is 212) but still counts among the 5 records.
// Byrne is listed for the day before and has no line today, hence "0". Hours and employees share
// one index.
TEST_F(Session, OpensOnTheStartUpFileWithTodaysTotals)
{
    append("time01.hvt", {{20241213, "Kelly", kOneTwenty},
                          {20241212, "Byrne", kHour},
                          {20241213, "Kelly", kOneTwenty},
                          {20241001, "Old", kHour},
                          {20241213, "Kelly", kOneTwenty}});
    session.open(state, modal, clock);
    EXPECT_TRUE(modal.openDialogs.empty());
    EXPECT_EQ(session.dateText(), "13122024");
    EXPECT_EQ(session.today(), Currency::fromWhole(20241213));
    EXPECT_EQ(session.selectedDate(), session.today());
    EXPECT_TRUE(session.hasGrid());
    EXPECT_EQ(trimmedAll(session.employees()), (std::vector<std::string>{"Byrne", "Kelly"}));
    EXPECT_EQ(session.recordCount(), 5);
    EXPECT_EQ(session.hours(), (std::vector<std::string>{"0", "4.00"}));
    EXPECT_EQ(modal.busyDepth, 0);
    EXPECT_TRUE(modal.messages.empty());
}

// A name of spaces counts as no name. The first answer is refused for its extension, and the
// dialog comes back with that answer filled in; the second is accepted although its extension is
// in capitals.
TEST_F(Session, WithoutAStartUpFileTheDialogInsistsOnHvt)
{
    append("week.hvt", {{20241213, "Kelly", kHour}});
    state.EntryFileName = "  ";
    const std::string wrong = (dir / "notes.txt").string();
    const std::string right = (dir / "week.HVT").string();
    std::filesystem::rename(dir / "week.hvt", right);
    modal.fileAnswers = {wrong, right};
    session.open(state, modal, clock);

    ASSERT_EQ(modal.openDialogs.size(), 2u);
    const FileDialogRequest& first = modal.openDialogs[0];
    EXPECT_EQ(first.title, "Open timesheet file");
    EXPECT_EQ(first.filterName, "Timesheet Files");
    EXPECT_EQ(first.filterPattern, "*.hvt");
    EXPECT_EQ(first.initialFolder, dir.path().string());
    EXPECT_EQ(first.initialName, "");
    EXPECT_TRUE(first.fileMustExist);
    EXPECT_EQ(modal.openDialogs[1].initialName, wrong);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].text, "Invalid file type.");
    EXPECT_EQ(modal.messages[0].title, "Missing or incorrect file extension");
    EXPECT_EQ(modal.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(session.entryFile(), std::filesystem::path(right));
    EXPECT_EQ(session.hours(), (std::vector<std::string>{"1.00"}));
}

// No answer is scripted, so the dialog is cancelled, which gives no message. Dates can still be
// stepped without a file.
TEST_F(Session, CancelLeavesOnlyTheDateAndStepsMoveOnlyTheDate)
{
    state.EntryFileName.clear();
    session.open(state, modal, clock);
    EXPECT_FALSE(session.entryFile());
    EXPECT_FALSE(session.hasGrid());
    EXPECT_TRUE(session.employees().empty());
    EXPECT_TRUE(modal.messages.empty());
    session.stepBack(modal);
    EXPECT_EQ(session.dateText(), "12122024");
    EXPECT_EQ(session.selectedDate(), Currency::fromWhole(20241212));
    // Index 0 is asked for while the list is empty, so detail must give up before using the index.
    EXPECT_FALSE(session.detail(0, modal));
}

// Unlike after a cancel, a file is chosen here; the grid is missing because there are no records
// to list.
TEST_F(Session, AnEmptyFileShowsNoGrid)
{
    session.open(state, modal, clock);
    EXPECT_TRUE(session.entryFile());
    EXPECT_FALSE(session.hasGrid());
    EXPECT_TRUE(modal.messages.empty());
}

// The list belongs to the day the window was opened, not to the day shown. 20241213 - 20241112 is
// 101, so the second employee is outside it and stays out even on the date of that posting.
TEST_F(Session, DateStepsKeepTheEmployeeList)
{
    append("time01.hvt", {{20241213, "Kelly", kHour}, {20241112, "November", 2 * kHour}});
    session.open(state, modal, clock);
    const std::vector<std::string> before = session.employees();
    // 31 steps from 13 December: 13 reach 30 November, 18 more reach the 12th.
    for (int i = 0; i < 31; ++i)
        session.stepBack(modal);
    EXPECT_EQ(session.dateText(), "12112024");
    // November posted on this day but was not active in the window: still not listed.
    EXPECT_EQ(session.employees(), before);
    EXPECT_EQ(session.hours(), (std::vector<std::string>{"0"}));
    session.stepForward(modal);
    EXPECT_EQ(session.dateText(), "13112024");
}

// Every date shown is read from the file as it is then, so the totals and the detail
// agree with each other and with the lines another machine has posted meanwhile.
TEST_F(Session, LinesAppendedByAnotherProcessShowAtTheNextStepAndInTheDetail)
{
    append("time01.hvt", {{20241213, "Writer 1", 5000}});
    session.open(state, modal, clock);
    ASSERT_EQ(session.hours(), (std::vector<std::string>{".50"}));

    // Another machine posts two lines of today for the same employee (1 h and 2 h).
    test::ChildProcess writer(test::buildPath(HORAVIA_APPEND_RECORDS_EXE), {(dir / "time01.hvt").string(), "1", "2"});
    ASSERT_TRUE(writer.started());
    // Waiting for the writer to exit makes sure both lines are in the file before the next read.
    ASSERT_EQ(writer.wait(), 0);

    // Back and forward ends on the same date, so the new total can only come from the steps' own
    // reads: 0.50 + 1 + 2 = 3.50.
    session.stepBack(modal);
    session.stepForward(modal);
    EXPECT_EQ(session.hours(), (std::vector<std::string>{"3.50"}));

    append("time01.hvt", {{20241213, "Writer 1", 2500}});
    // Asking for the detail also renews the totals and the record count, so the extra quarter hour
    // shows in both views: 3.50 + 0.25 = 3.75.
    const std::optional<DayDetail> detail = session.detail(0, modal);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->lines.size(), 4u);
    EXPECT_EQ(session.recordCount(), 4);
    EXPECT_EQ(session.hours(), (std::vector<std::string>{"3.75"}));

    // Refresh finds an employee who became active since the window opened.
    append("time01.hvt", {{20241213, "Another", 10000}});
    session.refresh(modal);
    EXPECT_EQ(session.employees().size(), 2u);
    EXPECT_TRUE(modal.messages.empty());
}

TEST_F(Session, AFileInUseIsToldAtOpeningAndTheDateStaysOnAFailedStep)
{
    append("time01.hvt", {{20241213, "Kelly", kHour}, {20241212, "Kelly", 2 * kHour}});
    {
        // The file is held until the closing brace; what follows the block can read it again.
        test::FileHolder holder(dir / "time01.hvt");
        session.open(state, modal, clock);
    }
    // A single message, although opening needs both the list and the totals.
    ASSERT_EQ(modal.texts(), (std::vector<std::string>{"File being used by another user. Try again in a few moments\r\r"
                                                       "File: " + displayPath(dir / "time01.hvt")}));
    EXPECT_FALSE(session.hasGrid());

    HoursTodaySession opened;
    opened.open(state, modal, clock);
    ASSERT_EQ(opened.hours(), (std::vector<std::string>{"1.00"}));
    {
        test::FileHolder holder(dir / "time01.hvt");
        opened.stepBack(modal);
        EXPECT_FALSE(opened.detail(0, modal));
    }
    // One message each from the failed opening, the failed step and the failed detail.
    EXPECT_EQ(modal.messages.size(), 3u);
    // Totals of 13/12 still shown under 13/12, not under 12/12.
    EXPECT_EQ(opened.dateText(), "13122024");
    EXPECT_EQ(opened.hours(), (std::vector<std::string>{"1.00"}));
    // With the file free again the same step goes through, and date and total move together.
    opened.stepBack(modal);
    EXPECT_EQ(opened.hours(), (std::vector<std::string>{"2.00"}));
    EXPECT_EQ(modal.busyDepth, 0);
}

} // namespace

// Both reads must trim leading as well as trailing spaces, or a total would have no lines behind
// it. The three spellings make one list entry; the zero-hour line adds nothing and is absent from
// the detail.
TEST_F(Session, TotalsAndDetailFindTheSameLinesOfAPaddedName)
{
    // The list keeps "Byrne" as first stored; the day's hours were posted as "  Byrne".
    append("time01.hvt", {{20241213, "Byrne", 0}, {20241213, "  Byrne", 2 * kHour}, {20241212, "Byrne ", kHour}});
    session.open(state, modal, clock);
    ASSERT_EQ(session.employees(), std::vector<std::string>{"Byrne" + std::string(25, ' ')});
    EXPECT_EQ(session.hours(), std::vector<std::string>{"2.00"});
    const auto detail = session.detail(0, modal);
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->lines.size(), 1u);
    EXPECT_EQ(detail->lines[0].Hours, "2.00");

    session.stepBack(modal); // the day before, summed by the date step's own read
    EXPECT_EQ(session.hours(), std::vector<std::string>{"1.00"});
}

TEST_F(Session, TotalsThatDoNotFitAreToldInsteadOfShown)
{
    // Each line's hours fit; their sum does not.
    const std::int64_t half = 500'000'000'000'000 * kHour;
    append("time01.hvt", {{20241212, "Kelly", kHour}, {20241213, "Kelly", half}, {20241213, "Kelly", half}});
    session.open(state, modal, clock);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.lastMessage().text, kTotalTooLarge);
    EXPECT_FALSE(session.hasGrid()) << "as for a file that cannot be read";

    const DayTotals totals =
        ComputeDayTotals("time01.hvt", 3, Currency::fromWhole(20241213), {encodeTextField("Kelly", 30)});
    EXPECT_EQ(totals.status, FileStatus::Failed);
    // The flag tells why the call failed, and no partial totals are handed back with it.
    EXPECT_TRUE(totals.tooLarge);
    EXPECT_TRUE(totals.hours.empty());
    // Only the sum asked for matters: the day before is read from the same file without trouble.
    EXPECT_EQ(ComputeDayTotals("time01.hvt", 3, Currency::fromWhole(20241212), {encodeTextField("Kelly", 30)}).hours,
              std::vector<std::string>{"1.00"});
}

// In raw units the sum climbs to about 1.2e19, past the 64-bit limit, before the last line brings
// it back to about 6e18. The range may therefore be checked only at the end. The small hours
// between the big ones test exactness: near 6e18 a double moves in steps of 1024 raw units, about
// a tenth of an hour, and could not hold the final 6.00.
TEST_F(Session, OnlyTheDaysFinalTotalMustFit)
{
    // +1, +6e14, +2, +6e14, +3, -6e14 hours: the running sum passes the range, the total does not.
    const std::int64_t big = 600'000'000'000'000 * kHour;
    append("time01.hvt", {{20241213, "Kelly", kHour},
                          {20241213, "Kelly", big},
                          {20241213, "Kelly", 2 * kHour},
                          {20241213, "Kelly", big},
                          {20241213, "Kelly", 3 * kHour},
                          {20241213, "Kelly", -big}});
    session.open(state, modal, clock);
    EXPECT_TRUE(modal.messages.empty());
    EXPECT_EQ(session.hours(), std::vector<std::string>{"600000000000006.00"});
}
