/*
 * Checks how the client and employee lists are saved and loaded, and how rates are read and shown,
 * using real files in temporary directories. A test puts records in its own directory, by seeding
 * bytes or by saving, then calls the list functions with a form state that says whether an add or
 * a rename is pending. Saves are judged both by the outcome they return and by what the file holds
 * afterwards. Some tests hold the file open or make chosen I/O steps fail.
 */
#include <gtest/gtest.h>

#include "faultscope.h"
#include "fileholder.h"
#include "lists/listlogic.h"
#include "records/itemtext.h"
#include "records/text.h"
#include "sidefiles.h"
#include "tempdir.h"

using namespace horavia;
using namespace horavia::lists;

namespace {

// Fills a name out to the 30 bytes of a stored name field. The name must not be longer than that:
// the subtraction is unsigned, so it would wrap to a huge count and std::string would throw.
std::string padded(const std::string& name)
{
    return name + std::string(30 - name.size(), ' ');
}

class NameListFile : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "clients.dat";

    // Numbers the records from 1 in the order given and writes the bytes directly, so the starting
    // state does not depend on saveNameList.
    void seed(const std::vector<std::string>& names)
    {
        std::string bytes;
        for (std::size_t i = 0; i < names.size(); ++i)
            bytes += encode(NameRecord{names[i], static_cast<std::int16_t>(i + 1)});
        dir.writeFile("clients.dat", bytes);
    }
    // A failed read is reported with EXPECT because ASSERT returns without a value, which a
    // function with a result cannot do.
    std::vector<NameRecord> records()
    {
        std::vector<NameRecord> out;
        EXPECT_EQ(readAllRecords(file, out), FileStatus::Ok);
        return out;
    }
};

ListFormState adding()
{
    return ListFormState{true, false, 0};
}
// Records are counted from 1. The cast is needed because braces reject a narrowing conversion from
// int.
ListFormState renaming(int number)
{
    return ListFormState{false, true, static_cast<std::int16_t>(number)};
}

} // namespace

TEST_F(NameListFile, AddAppendsWithItsOwnNumberKeepingLeadingSpaces)
{
    seed({"Acme", "Brown & Co"});
    const SaveResult r = saveNameList(file, adding(), "  Carter Ltd", "");
    EXPECT_EQ(r.outcome, SaveResult::Outcome::Added);
    EXPECT_EQ(r.record, 3);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 3u);
    // The two leading spaces are part of the field: 12 bytes of text, then 18 of padding.
    EXPECT_EQ(recs[2].Name, padded("  Carter Ltd"));
    EXPECT_EQ(recs[2].Number, 3);
    // The chooser shows the name trimmed, with its record number.
    EXPECT_EQ(loadNameList(file).items.at(2), ItemText("Carter Ltd", 3));
}

TEST_F(NameListFile, AddToAMissingFileCreatesRecordOne)
{
    // With 31 characters the name is one too long for the field; it is cut to 30, not refused.
    EXPECT_EQ(saveNameList(file, adding(), std::string(31, 'x'), "").record, 1);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].Name, std::string(30, 'x'));
    EXPECT_EQ(recs[0].Number, 1);
}

TEST_F(NameListFile, RenameRewritesInPlaceWithNumberZero)
{
    seed({"Acme", "Brown & Co", "Carter"});
    NameRecord picked;
    ASSERT_EQ(readNameItem(file, 2, picked), FileStatus::Ok);
    EXPECT_EQ(picked.Name, padded("Brown & Co")); // the edit box gets the whole field

    const SaveResult r = saveNameList(file, renaming(2), "", "Brown & Sons");
    EXPECT_EQ(r.outcome, SaveResult::Outcome::Renamed);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].Name, padded("Acme"));
    EXPECT_EQ(recs[0].Number, 1);
    EXPECT_EQ(recs[1].Name, padded("Brown & Sons"));
    // The rename replaces the stored number 2 with 0, while its neighbours keep theirs. A record
    // must therefore be found by its position, not by this field.
    EXPECT_EQ(recs[1].Number, 0);
    EXPECT_EQ(recs[2].Number, 3);
}

TEST_F(NameListFile, PickAndSaveUnchangedRewritesSameNameWithNumberZero)
{
    seed({"Acme", "Brown & Co"});
    NameRecord picked;
    ASSERT_EQ(readNameItem(file, 1, picked), FileStatus::Ok);
    EXPECT_EQ(saveNameList(file, renaming(1), "", picked.Name).outcome, SaveResult::Outcome::Renamed);
    EXPECT_EQ(records()[0].Name, padded("Acme"));
    EXPECT_EQ(records()[0].Number, 0);
}

TEST_F(NameListFile, SavesThatWriteNothing)
{
    struct Case {
        const char* what;
        ListFormState state;
        const char* newName;
        const char* editedName;
    };
    // Covers a pending flag with blank text, a pending rename with no record picked, and text with
    // no flag set. In the third row Zed is ignored because the state, not the text, says that
    // something was typed.
    const Case cases[] = {
        {"typed then erased", adding(), "", ""},
        {"only spaces typed", adding(), "    ", ""},
        {"name present but never typed", ListFormState{}, "Zed", ""},
        {"edit box blanked", renaming(1), "", "   "},
        {"nothing picked", ListFormState{false, true, 0}, "", "Zed"},
    };
    seed({"Acme"});
    const std::string before = dir.readFile("clients.dat");
    for (const Case& c : cases) {
        const SaveResult r = saveNameList(file, c.state, c.newName, c.editedName);
        EXPECT_EQ(r.outcome, SaveResult::Outcome::Nothing) << c.what;
        EXPECT_TRUE(r.closesForm()) << c.what;
    }
    EXPECT_EQ(dir.readFile("clients.dat"), before);
}

TEST_F(NameListFile, NewNameWinsOverRename)
{
    seed({"Acme"});
    // Both actions could be carried out here, since record 1 exists; the add is done and the
    // rename is dropped.
    const ListFormState both{true, true, 1};
    EXPECT_EQ(saveNameList(file, both, "Zed", "Acme Renamed").outcome, SaveResult::Outcome::Added);
    EXPECT_EQ(records()[0].Name, padded("Acme"));
}

TEST_F(NameListFile, RenameOfARecordNoLongerThereFailsWithoutWriting)
{
    seed({"Acme"});
    // The file has one record, so renaming record 3 must fail and not extend the file to reach
    // that position.
    const SaveResult r = saveNameList(file, renaming(3), "", "Ghost");
    EXPECT_EQ(r.outcome, SaveResult::Outcome::Failed);
    EXPECT_FALSE(r.closesForm());
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(NameListFile, ANameTheFileCannotHoldIsRefusedAndNothingIsWritten)
{
    seed({"Acme"});
    const std::string before = dir.readFile("clients.dat");
    // One character outside Windows-1252 is enough for a refusal: in the third row Š and ý have a
    // place in that code page, but ť does not.
    const struct {
        ListFormState state;
        const char* newName;
        const char* editedName;
        SaveResult::Box box;
    } cases[] = {
        {adding(), "Łódź Sp. z o.o.", "", SaveResult::Box::NewName},
        {adding(), "Ωmega Α.Ε.", "", SaveResult::Box::NewName},
        {renaming(1), "", "Šťastný & Co", SaveResult::Box::EditedName},
        // Only the text that would be written counts: the new name wins over the rename.
        {ListFormState{true, true, 1}, "Łódź", "Acme", SaveResult::Box::NewName},
    };
    for (const auto& c : cases) {
        const SaveResult r = saveNameList(file, c.state, c.newName, c.editedName);
        EXPECT_EQ(r.outcome, SaveResult::Outcome::Refused) << c.newName << c.editedName;
        EXPECT_FALSE(r.closesForm());
        EXPECT_EQ(r.refusedBox, c.box);
        // Joining the two texts still gives the expected message, because in each row just one of
        // them has characters that cannot be stored.
        EXPECT_EQ(r.refusal, unstorableTextMessage(std::string(c.newName) + c.editedName));
    }
    EXPECT_EQ(dir.readFile("clients.dat"), before);

    // What Windows-1252 holds is stored as typed.
    ASSERT_EQ(saveNameList(file, adding(), "Café Müller €", "").outcome, SaveResult::Outcome::Added);
    // A name record takes 32 bytes, 30 for the name and 2 for the number, so the second name
    // starts at offset 32. The text is 13 bytes in Windows-1252, one per character, and 17 spaces
    // fill the field.
    EXPECT_EQ(dir.readFile("clients.dat").substr(32, 30), "Caf\xE9 M\xFCller \x80" + std::string(17, ' '));
}

TEST_F(NameListFile, HeldByAnotherProcess)
{
    seed({"Acme"});
    const std::string before = dir.readFile("clients.dat");
    test::FileHolder holder(file);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(loadNameList(file).status, FileStatus::InUse);
    NameRecord picked;
    EXPECT_EQ(readNameItem(file, 1, picked), FileStatus::InUse);
    const SaveResult add = saveNameList(file, adding(), "Zed", "");
    EXPECT_EQ(add.outcome, SaveResult::Outcome::InUse);
    EXPECT_FALSE(add.closesForm());
    EXPECT_EQ(saveNameList(file, renaming(1), "", "Zed").outcome, SaveResult::Outcome::InUse);
    // The file is let go before its bytes are compared, since the list functions report it as in
    // use while it is held.
    holder.release();
    EXPECT_EQ(dir.readFile("clients.dat"), before);
}

// A save settles while the file is held: written and flushed, or taken back so that the
// name is certainly absent and saving again cannot add it twice; only when taking it back
// fails too is the user sent to look. A close failing after the flush is no failed save.
TEST_F(NameListFile, SavesAreFlushedOrTakenBack)
{
    using S = RecordIoStep;
    using O = SaveResult::Outcome;
    struct Case {
        const char* what;
        ListFormState state;
        S step;
        int failures; // how many of its calls fail
        O outcome;
        std::vector<std::string> after; // the names then in the file
    };
    // A count of 99 means the step keeps failing, while 1 lets the second call through. With one
    // failed flush, the flush after the cut succeeds, so the name is known to be absent and the
    // outcome is Failed; with 99 that flush fails too and the outcome is Unknown. Unknown rows
    // list no names because the contents are not compared.
    const Case cases[] = {
        {"add: the write fails", adding(), S::Write, 99, O::Failed, {"Acme", "Brown"}},
        {"add: the flush fails, the cut is flushed", adding(), S::Flush, 1, O::Failed, {"Acme", "Brown"}},
        {"add: the write fails and so does the cut", adding(), S::Truncate, 99, O::Unknown, {}},
        {"add: the flush fails, so does the cut's", adding(), S::Flush, 99, O::Unknown, {}},
        {"add: the close fails after the flush", adding(), S::Close, 99, O::Added, {"Acme", "Brown", "Zed"}},
        {"rename: the journal's flush fails", renaming(2), S::Flush, 1, O::Failed, {"Acme", "Brown"}},
        {"rename: the close fails after the flush", renaming(2), S::Close, 99, O::Renamed, {"Acme", "Zed"}},
    };
    for (const Case& c : cases) {
        seed({"Acme", "Brown"});
        SaveResult r;
        {
            // Declared before the fault scope because the lambda refers to it. The inner block
            // ends right after the save, so the file checks below run without injected faults.
            int failed = 0;
            test::FaultScope fault([&](RecordIoStep s) {
                // "The write fails and so does the cut": only the cut after a failed write.
                if (c.step == S::Truncate && s == S::Write)
                    return true;
                // The counter moves only when the step matches. With failures at 1, the first
                // matching call tests 0 < 1 and fails; the second tests 1 < 1 and goes through.
                return s == c.step && failed++ < c.failures;
            });
            r = saveNameList(file, c.state, c.state.AddPending ? "Zed" : "", c.state.AddPending ? "" : "Zed");
        }
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        // Once taking the save back has failed as well, the contents cannot be predicted, so just
        // the message and the open form are checked.
        if (c.outcome == O::Unknown) {
            EXPECT_FALSE(r.closesForm());
            EXPECT_NE(r.refusal.find("It is not known whether the name was saved to " + file.string() + "."),
                      std::string::npos)
                << r.refusal;
            continue;
        }
        std::vector<std::string> names;
        for (const NameRecord& rec : records())
            names.push_back(trimSpaces(rec.Name));
        EXPECT_EQ(names, c.after) << c.what;
        EXPECT_EQ(dir.readFile("clients.dat").size() % NameRecord::kLength, 0u) << c.what; // nothing half-written
        EXPECT_FALSE(test::journalCommitted(dir / "clients.dat.hvj")) << c.what;
    }
}

TEST_F(NameListFile, ChooserIsSortedIgnoringCaseWithRecordNumbers)
{
    seed({"banana", "  Apple ", "cherry", "apple"});
    const auto load = loadNameList(file);
    ASSERT_EQ(load.status, FileStatus::Ok);
    // Apple and apple are equal when case is ignored; here they come out in record order, 2 before
    // 4.
    const std::vector<std::string> expected = {ItemText("Apple", 2), ItemText("apple", 4), ItemText("banana", 1),
                                               ItemText("cherry", 3)};
    EXPECT_EQ(load.items, expected);
    // The record number travels in the item text, so a pick from the sorted list still leads to
    // the right record.
    EXPECT_EQ(ItemNumber(load.items[1]), 4);
}

TEST(Rates, TypedRateIsItsLeadingNumberRoundedToFourPlaces)
{
    // The raw value counts ten-thousandths: 12.34567 becomes 123456.7 and rounds to 123457.
    // Reading stops at the comma in 1,5, leaving 1. The exponent in 1e30 is read, and a value that
    // large gives 0 here, whereas saveEmployeeList refuses a rate out of range.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"12.34567", 123457}, {"45.5", 455000}, {" 45.5 per hour", 455000}, {"1,5", 10000},
        {"abc", 0},           {"", 0},          {"-7.25", -72500},          {"1e30", 0},
    };
    for (const auto& [typed, raw] : cases)
        EXPECT_EQ(ReadRate(typed).raw, raw) << typed;
}

TEST(Rates, RateTextIsPlainDecimalWithoutTrailingZeros)
{
    // Raw 10 is 10 / 10000, shown as 0.001; a whole number such as 45 gets no decimal point.
    const std::pair<std::int64_t, const char*> cases[] = {
        {455000, "45.5"}, {450000, "45"}, {123456, "12.3456"}, {10, "0.001"}, {0, "0"}, {-5000, "-0.5"},
    };
    for (const auto& [raw, text] : cases)
        EXPECT_EQ(RateText(Currency::fromRaw(raw)), text) << raw;
}

class EmployeeFile : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "employ.dat";
};

TEST_F(EmployeeFile, AddingToAnEmptyFileWritesRecordOne)
{
    EXPECT_EQ(saveEmployeeList(file, adding(), "Murphy, J", "45.5", "", "").record, 1);
    const std::string bytes = dir.readFile("employ.dat");
    // The name takes 30 bytes, the rate 8 and the number 2.
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(encode(EmployeeRecord{"Murphy, J", Currency::fromRaw(455000), 1}), bytes);
}

TEST_F(EmployeeFile, RenameRewritesNameAndRateInPlace)
{
    ASSERT_EQ(saveEmployeeList(file, adding(), "Murphy, J", "45.5", "", "").outcome, SaveResult::Outcome::Added);
    ASSERT_EQ(saveEmployeeList(file, adding(), "Adams, K", "60", "", "").record, 2);

    EmployeeRecord picked;
    ASSERT_EQ(readEmployeeItem(file, 1, picked), FileStatus::Ok);
    EXPECT_EQ(picked.Name, padded("Murphy, J"));
    EXPECT_EQ(RateText(picked.Rate), "45.5");

    // The add box's rate is ignored on a rename.
    ASSERT_EQ(saveEmployeeList(file, renaming(1), "", "999", "Murphy, Jane", "12.34567").outcome,
              SaveResult::Outcome::Renamed);
    std::vector<EmployeeRecord> recs;
    ASSERT_EQ(readAllRecords(file, recs), FileStatus::Ok);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].Name, padded("Murphy, Jane"));
    EXPECT_EQ(recs[0].Rate.raw, 123457);
    EXPECT_EQ(recs[0].Number, 0);
    EXPECT_EQ(recs[1].Number, 2);

    const auto load = loadEmployeeList(file);
    // The renamed record stores number 0 yet is listed as 1, so the item number comes from its
    // position in the file.
    EXPECT_EQ(load.items, (std::vector<std::string>{ItemText("Adams, K", 2), ItemText("Murphy, Jane", 1)}));
    EXPECT_EQ(load.printLines, (std::vector<std::string>{padded("Adams, K") + "60", padded("Murphy, Jane") + "12.3457"}));
}

TEST_F(EmployeeFile, ARateBeyondACurrencyOrANameTheFileCannotHoldIsRefused)
{
    ASSERT_EQ(saveEmployeeList(file, adding(), "Murphy, J", "45.5", "", "").outcome, SaveResult::Outcome::Added);
    const std::string before = dir.readFile("employ.dat");
    const std::string rateMessage = "The rate is too large to be stored. Please enter a smaller number.";
    // The raw rate is a signed 64-bit count of ten-thousandths, which ends near 9.22e18, and 1e15
    // would need 1e19. In the third row both name and rate are unfit, and the name is the one
    // reported. The last row expects the message for Ł alone, so the storable letters before it do
    // not affect the wording.
    const struct {
        ListFormState state;
        const char* newName;
        const char* newRate;
        const char* editedName;
        const char* editedRate;
        SaveResult::Box box;
        std::string message;
    } cases[] = {
        {adding(), "Adams, K", "1000000000000000", "", "", SaveResult::Box::NewRate, rateMessage},
        {adding(), "Adams, K", "-1e300", "", "", SaveResult::Box::NewRate, rateMessage},
        {adding(), "Łukasz", "1e15", "", "", SaveResult::Box::NewName, unstorableTextMessage("Łukasz")},
        {renaming(1), "", "", "Murphy, J", "1e15", SaveResult::Box::EditedRate, rateMessage},
        {renaming(1), "", "", "Murphy, Ł", "45", SaveResult::Box::EditedName, unstorableTextMessage("Ł")},
    };
    for (const auto& c : cases) {
        const SaveResult r = saveEmployeeList(file, c.state, c.newName, c.newRate, c.editedName, c.editedRate);
        EXPECT_EQ(r.outcome, SaveResult::Outcome::Refused) << c.newName << c.editedName;
        EXPECT_EQ(r.refusedBox, c.box);
        EXPECT_EQ(r.refusal, c.message);
    }
    EXPECT_EQ(dir.readFile("employ.dat"), before);
    // The largest rate a Currency holds is kept exactly.
    ASSERT_EQ(saveEmployeeList(file, adding(), "Adams, K", "922337203685477.5", "", "").outcome,
              SaveResult::Outcome::Added);
    std::vector<EmployeeRecord> recs;
    ASSERT_EQ(readAllRecords(file, recs), FileStatus::Ok);
    // Doubles of this size are 1024 apart and cannot hold this number, so the match shows that
    // scaling by 10000 did not round the result to a double.
    EXPECT_EQ(recs.at(1).Rate.raw, 9223372036854775000);
}

TEST_F(EmployeeFile, HeldByAnotherProcess)
{
    test::FileHolder holder(file);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(loadEmployeeList(file).status, FileStatus::InUse);
    EXPECT_EQ(saveEmployeeList(file, adding(), "Murphy, J", "45.5", "", "").outcome, SaveResult::Outcome::InUse);
    holder.release();
    EXPECT_EQ(dir.readFile("employ.dat"), "");
}
