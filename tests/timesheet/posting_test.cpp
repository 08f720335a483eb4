#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "faultscope.h"
#include "fileholder.h"
#include "records/itemtext.h"
#include "records/recordfile.h"
#include "records/text.h"
#include "scriptedmodal.h"
#include "tempdir.h"
#include "timesheet/choosers.h"
#include "timesheet/posting.h"
#include "timesheet/timesheet.h"

using namespace horavia;

namespace {

const std::string kEmployee = ItemText("Murphy", 2);

// A batch of three lines on 15 June 2024: 1 h 40 min at 50, 0 h 30 min at 60 with job 4,
// and -2 h at 45.
EntrySession threeLines()
{
    test::ScriptedModal modal;
    EntrySession s;
    DefaultEntryDate(s.date, {2024, 6, 15});
    s.employeeNo = 2;
    s.categoryNo = 3;
    struct Typed {
        int client;
        const char* clientName;
        int job;
        const char* hours;
        const char* minutes;
        const char* rate;
        const char* comment;
    };
    for (const Typed& t : {Typed{5, "Acme Ltd", 0, "1", "40", "50", "first"},
                           Typed{6, "Beta & Sons", 4, "0", "30", "60", "second"},
                           Typed{5, "Acme Ltd", 0, "-2", "", "45", "a correction"}}) {
        s.clientNo = t.client;
        s.jobNo = t.job;
        TimesheetLine l{ItemText(t.clientName, t.client), ItemText("Audit", 3),
                        t.job ? ItemText("VAT J/F", t.job) : kNoJobItem, t.hours, t.minutes, t.comment, t.rate,
                        ComputeCharge(t.rate, t.hours, t.minutes)};
        EXPECT_TRUE(AddLine(s, l, modal).added);
    }
    return s;
}

std::string padded(const std::string& s)
{
    return s + std::string(30 - s.size(), ' ');
}
std::string i16(std::int16_t v)
{
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}
std::string cur(std::int64_t raw)
{
    std::string b(8, '\0');
    std::memcpy(b.data(), &raw, 8); // little-endian host
    return b;
}

// The 230 bytes a posted line must have, spelled out field by field.
std::string expectedBytes(std::int16_t clientNo, const std::string& client, const std::string& comment,
                          std::int64_t rate, std::int64_t hours, std::int64_t charge, std::int16_t jobNo,
                          const std::string& job)
{
    return cur(20240615LL * 10000) + i16(2) + padded("Murphy") + i16(clientNo) + padded(client) + i16(3) +
           padded("Audit") + padded(comment) + cur(rate) + cur(hours) + cur(charge) + i16(jobNo) + padded(job) +
           i16(0) + std::string(38, '\0');
}

PostOutcome post(EntrySession& s, const ProgramState& state, test::ScriptedModal& modal)
{
    return PostBatch(s.batch, state, modal, [&](int n) { return timesheetRecord(s, n, kEmployee); });
}

class PostingTest : public ::testing::Test {
protected:
    void SetUp() override { dir.enter(); }
    test::TempDir dir;
    test::ScriptedModal modal;
    ProgramState state;
};

} // namespace

TEST_F(PostingTest, LinesGoLastToFirstAfterTheExistingRecordsByteForByte)
{
    std::string existing;
    for (int i = 0; i < 10; ++i)
        existing += encode(EntryRecord{});
    dir.writeFile("time01.hvt", existing);
    state.EntryFileName = "time01.hvt  ";
    EntrySession s = threeLines();
    s.batch.setComment(1, "changed after Next");

    ASSERT_EQ(post(s, state, modal), PostOutcome::Posted);
    EXPECT_TRUE(modal.messages.empty());
    EXPECT_TRUE(modal.saveDialogs.empty());
    const std::string file = dir.readFile("time01.hvt");
    ASSERT_EQ(file.size(), 13u * 230u);
    EXPECT_EQ(file.substr(0, 2300), existing);
    EXPECT_EQ(file.substr(10 * 230, 230), expectedBytes(5, "Acme Ltd", "a correction", 450000, -20000, -900000, 0, " N/A"));
    EXPECT_EQ(file.substr(11 * 230, 230), expectedBytes(6, "Beta & Sons", "second", 600000, 5000, 300000, 4, "VAT J/F"));
    EXPECT_EQ(file.substr(12 * 230, 230),
              expectedBytes(5, "Acme Ltd", "changed after Next", 500000, 16667, 833333, 0, " N/A"));

    EXPECT_EQ(s.batch.count(), 0);
    EXPECT_EQ(s.batch.total(), "");
    EXPECT_TRUE(s.batch.row(1).empty());
}

TEST_F(PostingTest, AMissingFileIsCreatedAndNothingIsTouchedForAnEmptyBatch)
{
    state.EntryFileName = "new.hvt";
    EntrySession empty;
    EXPECT_EQ(post(empty, state, modal), PostOutcome::NothingToSave);
    EXPECT_EQ(modal.texts(), std::vector<std::string>{"Nothing to save !"});
    EXPECT_FALSE(std::filesystem::exists(dir / "new.hvt"));

    EntrySession s = threeLines();
    ASSERT_EQ(post(s, state, modal), PostOutcome::Posted);
    std::vector<EntryRecord> records;
    ASSERT_EQ(readAllRecords(dir / "new.hvt", records), FileStatus::Ok);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(trimSpaces(records[0].Comment), "a correction");
    EXPECT_EQ(trimSpaces(records[2].Comment), "first");
}

TEST_F(PostingTest, ACommentChangedInThePanelToTextTheFileCannotHoldRefusesTheWholePosting)
{
    EntrySession s = threeLines(); // no start-up file: a dialog would be asked for the target
    s.batch.setComment(2, "Łódź");
    EXPECT_EQ(s.batch.firstUnstorableComment(), 2);
    EXPECT_EQ(post(s, state, modal), PostOutcome::Refused);
    EXPECT_EQ(modal.texts(), std::vector<std::string>{unstorableTextMessage("Łódź")});
    EXPECT_TRUE(modal.saveDialogs.empty());
    EXPECT_EQ(s.batch.count(), 3);

    // Mended in the panel, the same batch posts, byte-exact in Windows-1252.
    state.EntryFileName = "time01.hvt";
    s.batch.setComment(2, "Café Müller €");
    EXPECT_EQ(s.batch.firstUnstorableComment(), 0);
    ASSERT_EQ(post(s, state, modal), PostOutcome::Posted);
    EXPECT_EQ(dir.readFile("time01.hvt").substr(230 + 104, 30),
              "Caf\xE9 M\xFCller \x80" + std::string(17, ' '));
}

// The batch goes in one append: a file another machine holds past the wait leaves every line
// in the batch and none in the file, and the retry posts them all, last line first.
TEST_F(PostingTest, AFileHeldStopsTheWholeBatchAndTheRetryPostsItAll)
{
    state.EntryFileName = "time01.hvt";
    EntrySession s = threeLines();
    auto holder = std::make_unique<test::FileHolder>(dir / "time01.hvt");
    ASSERT_TRUE(holder->holding());

    ASSERT_EQ(post(s, state, modal), PostOutcome::Stopped);
    // The words every user knows, then the file on a line of its own.
    ASSERT_EQ(modal.texts().size(), 1u);
    EXPECT_EQ(modal.texts()[0].rfind("File being used by another user. Try again in a few moments\r\rFile: ", 0), 0u);
    EXPECT_EQ(modal.texts()[0].substr(modal.texts()[0].size() - 10), "time01.hvt");
    EXPECT_EQ(modal.lastMessage().title, "Message");
    EXPECT_EQ(std::filesystem::file_size(dir / "time01.hvt"), 0u);
    EXPECT_EQ(s.batch.count(), 3);
    EXPECT_EQ(s.batch.row(3).comment, "a correction"); // the panel is untouched
    EXPECT_EQ(s.batch.total(), "0.17");

    holder->release();
    ASSERT_EQ(post(s, state, modal), PostOutcome::Posted);
    std::vector<EntryRecord> records;
    ASSERT_EQ(readAllRecords(dir / "time01.hvt", records), FileStatus::Ok);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(trimSpaces(records[0].Comment), "a correction");
    EXPECT_EQ(trimSpaces(records[1].Comment), "second");
    EXPECT_EQ(trimSpaces(records[2].Comment), "first");
    EXPECT_TRUE(s.batch.row(3).empty());
}

TEST_F(PostingTest, TheSaveDialogWantsAnHvtNameAndCancelChangesNothing)
{
    state.SavedDataPath = dir.path().string() + "   ";
    EntrySession s = threeLines();
    EXPECT_EQ(post(s, state, modal), PostOutcome::Cancelled);
    EXPECT_TRUE(modal.messages.empty());
    EXPECT_EQ(s.batch.count(), 3);
    ASSERT_EQ(modal.saveDialogs.size(), 1u);
    const FileDialogRequest& first = modal.saveDialogs[0];
    EXPECT_EQ(first.title, "Save timesheet entries");
    EXPECT_EQ(first.filterName, "Timesheet Files");
    EXPECT_EQ(first.filterPattern, "*.hvt");
    EXPECT_EQ(first.initialFolder, dir.path().string());
    EXPECT_EQ(first.initialName, "");
    EXPECT_TRUE(first.pathMustExist);
    EXPECT_FALSE(first.overwritePrompt);

    // Another extension is refused; a name typed without one gets ".hvt".
    const std::string charges = (dir / "CHARGES").string();
    modal.saveDialogs.clear();
    modal.fileAnswers = {charges + ".txt", charges};
    ASSERT_EQ(post(s, state, modal), PostOutcome::Posted);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.lastMessage().text,
              "Invalid file type.\r\rUse .hvt extension\r\re.g. Instead of saving as CHARGES use CHARGES.HVT");
    EXPECT_EQ(modal.lastMessage().title, "Missing or incorrect file extension");
    EXPECT_EQ(modal.lastMessage().icon, MsgIcon::Exclamation);
    ASSERT_EQ(modal.saveDialogs.size(), 2u);
    EXPECT_EQ(modal.saveDialogs[1].initialName, charges + ".txt");
    EXPECT_FALSE(std::filesystem::exists(charges));
    EXPECT_FALSE(std::filesystem::exists(charges + ".txt"));
    EXPECT_EQ(std::filesystem::file_size(charges + ".hvt"), 3u * 230u);

    // The dialog's choice is not remembered.
    EntrySession again = threeLines();
    modal.saveDialogs.clear();
    EXPECT_EQ(post(again, state, modal), PostOutcome::Cancelled);
    EXPECT_EQ(modal.saveDialogs.size(), 1u);
}

TEST_F(PostingTest, AFileThatCannotBeWrittenKeepsTheLineAndSaysSo)
{
    modal.fileAnswers = {(dir / "no such folder" / "time01.hvt").string()};
    EntrySession s = threeLines();
    EXPECT_EQ(post(s, state, modal), PostOutcome::Stopped);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_NE(modal.lastMessage().text.find("could not be saved"), std::string::npos);
    EXPECT_EQ(s.batch.count(), 3);
}

// The size query, a write or a flush failing on a flaky share: the user is told, the line
// stays in the batch, it is not in the file (a failed append is taken back), and no record
// already in the file is written over. Only when taking it back fails too is the user told
// that the line's state is unknown.
TEST_F(PostingTest, AnIoFailureIsToldAndOverwritesNoRecord)
{
    EntryRecord first, second;
    first.Comment = "First";
    second.Comment = "Second";
    const std::string existing = encode(first) + encode(second);
    struct Case {
        RecordIoStep step;
        int failures; // how many of its calls fail
        const char* told;
    };
    const Case cases[] = {
        {RecordIoStep::SizeQuery, 99, "could not be saved"},
        {RecordIoStep::Write, 99, "could not be saved"},
        {RecordIoStep::Flush, 1, "could not be saved"},
        {RecordIoStep::Flush, 99, "It is not known whether the entries were saved to "},
    };
    for (const Case& c : cases) {
        dir.writeFile("time01.hvt", existing);
        state.EntryFileName = "time01.hvt";
        test::ScriptedModal told;
        EntrySession s = threeLines();
        {
            int failed = 0;
            test::FaultScope fault([&](RecordIoStep step) { return step == c.step && failed++ < c.failures; });
            EXPECT_EQ(post(s, state, told), PostOutcome::Stopped);
        }
        ASSERT_EQ(told.messages.size(), 1u);
        EXPECT_NE(told.lastMessage().text.find(c.told), std::string::npos) << told.lastMessage().text;
        EXPECT_EQ(s.batch.count(), 3);
        const std::string file = dir.readFile("time01.hvt");
        EXPECT_EQ(file.substr(0, existing.size()), existing) << static_cast<int>(c.step);
        if (c.failures == 1 || c.step != RecordIoStep::Flush)
            EXPECT_EQ(file.size(), existing.size()) << static_cast<int>(c.step);
    }
}

// A close failing after the line was flushed does not unpost it: the batch empties, and
// posting again could only post the lines twice (three typed, three in the file).
TEST_F(PostingTest, ACloseFailingAfterTheFlushLeavesTheLinesPostedOnce)
{
    dir.writeFile("time01.hvt", "");
    state.EntryFileName = "time01.hvt";
    test::ScriptedModal told;
    EntrySession s = threeLines();
    {
        test::FaultScope fault(RecordIoStep::Close);
        EXPECT_EQ(post(s, state, told), PostOutcome::Posted);
    }
    EXPECT_EQ(s.batch.count(), 0);
    EXPECT_EQ(dir.readFile("time01.hvt").size(), 3u * EntryRecord::kLength);
}

// A failure is told once the entry file is let go: a message left on screen while the file
// is held would keep every other machine out of it until the user clicks OK.
TEST_F(PostingTest, AFailureIsToldOnlyOnceTheEntryFileIsLetGo)
{
    struct Case {
        RecordIoStep step;
        const char* told;
    };
    const Case cases[] = {
        {RecordIoStep::Write, "could not be saved"},
        {RecordIoStep::Flush, "It is not known whether the entries were saved to "},
    };
    for (const Case& c : cases) {
        dir.writeFile("time01.hvt", "");
        state.EntryFileName = "time01.hvt";
        test::ScriptedModal told;
        std::vector<bool> freeWhileShown;
        told.onMessage = [&](const MessageRequest&) {
            // Another machine, asking once.
            test::FileHolder other(dir / "time01.hvt");
            freeWhileShown.push_back(other.holding());
        };
        EntrySession s = threeLines();
        {
            test::FaultScope fault(c.step);
            EXPECT_EQ(post(s, state, told), PostOutcome::Stopped);
        }
        ASSERT_EQ(told.messages.size(), 1u);
        EXPECT_NE(told.lastMessage().text.find(c.told), std::string::npos) << told.lastMessage().text;
        EXPECT_EQ(freeWhileShown, std::vector<bool>{true}) << c.told;
        EXPECT_EQ(s.batch.count(), 3);
    }
}

// The whole batch is one append: one note and one flush of the file for thirteen lines as for
// one, so a batch costs about what a line costs and is posted whole or not at all.
TEST_F(PostingTest, AFullBatchIsWrittenTogetherWithOneFlush)
{
    dir.writeFile("time01.hvt", "");
    state.EntryFileName = "time01.hvt";
    EntrySession s;
    DefaultEntryDate(s.date, {2024, 6, 15});
    s.employeeNo = 2;
    s.categoryNo = 3;
    s.clientNo = 5;
    for (int i = 1; i <= kBatchSlots; ++i) {
        TimesheetLine l{ItemText("Acme Ltd", 5), ItemText("Audit", 3), kNoJobItem, "1", "0",
                        "line " + std::to_string(i), "50", "50"};
        ASSERT_TRUE(AddLine(s, l, modal).added);
    }
    // Every change the posting makes to the disk, by file.
    std::map<std::string, int> flushes, writes;
    setRecordIoWatch([&](const RecordIoChange& c) {
        const std::string name = c.file.filename().string();
        flushes[name] += c.kind == RecordIoChange::Kind::Flush;
        writes[name] += c.kind == RecordIoChange::Kind::Write;
        return false;
    });
    const PostOutcome outcome = post(s, state, modal);
    setRecordIoWatch({});
    ASSERT_EQ(outcome, PostOutcome::Posted);
    EXPECT_LE(flushes["time01.hvt"], 2);
    EXPECT_EQ(writes["time01.hvt"], 1); // the thirteen lines together
    EXPECT_EQ(flushes["time01.hvt.hva"], 1);
    EXPECT_EQ(writes["time01.hvt.hva"], 1);
    std::vector<EntryRecord> records;
    ASSERT_EQ(readAllRecords(dir / "time01.hvt", records), FileStatus::Ok);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kBatchSlots));
    for (int i = 0; i < kBatchSlots; ++i)
        EXPECT_EQ(trimSpaces(records[static_cast<std::size_t>(i)].Comment), "line " + std::to_string(kBatchSlots - i));
    EXPECT_EQ(s.batch.count(), 0);
}
