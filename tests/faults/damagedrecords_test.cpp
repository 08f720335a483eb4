// Damaged and foreign data files through the program's own paths: a torn last record,
// garbage in number fields, names with odd bytes, list files of odd length. Each gives a
// sensible result, nothing crashes or hangs, and nothing already stored is lost.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "faultlines.h"
#include "hourstoday/daytotals.h"
#include "lists/listlogic.h"
#include "mainwin/listrebuild.h"
#include "records/itemtext.h"
#include "records/numbers.h"
#include "records/programstate.h"
#include "records/recordfile.h"
#include "records/text.h"
#include "scriptedmodal.h"
#include "tempdir.h"
#include "timesheet/choosers.h"
#include "timesheet/posting.h"

using namespace horavia;

namespace {

// A line a foreign or damaged writer left: every number field at an extreme, names with the
// bytes 0x80..0x9F (five of them unassigned in the code page) and zero bytes inside.
std::string hostileLine(int variant)
{
    EntryRecord r = test::faultLine(9, variant);
    std::string bytes = encode(r);
    const std::int64_t extremes[] = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                     0, 999999990000, -1};
    const std::int64_t value = extremes[variant % 5];
    for (std::size_t offset : {0u, 134u, 142u, 150u})
        std::memcpy(bytes.data() + offset, &value, 8);
    const std::int16_t number = variant % 2 ? -1 : std::numeric_limits<std::int16_t>::max();
    for (std::size_t offset : {8u, 40u, 72u, 158u, 190u})
        std::memcpy(bytes.data() + offset, &number, 2);
    std::string name(30, ' ');
    for (std::size_t i = 0; i < 28; ++i)
        name[i] = static_cast<char>(0x80 + (i + static_cast<std::size_t>(variant)) % 32);
    name[5] = '\0';
    bytes.replace(42, 30, name);                     // ClientName
    bytes.replace(10, 30, std::string(30, '\0'));    // EmployeeName never filled
    bytes.replace(74, 30, "\x81\x8d\x8f\x90\x9d" + std::string(25, ' ')); // CategoryName: the unassigned bytes
    return bytes;
}

} // namespace

TEST(DamagedFiles, postingAfterATornLastRecordKeepsEveryWholeLineAndAddsWholeOnes)
{
    test::TempDir dir;
    dir.enter();
    const std::string whole = encode(test::faultLine(1, 1)) + encode(test::faultLine(1, 2));
    dir.writeFile("time01.hvt", whole + std::string(117, 'x')); // a machine died mid-append

    ProgramState state;
    state.SavedDataPath = dir.path().string();
    state.EntryFileName = "time01.hvt";
    EntryBatch batch;
    batch.add(BatchLine{}, PanelRow{"Client", {}, {}, "line", {}});
    test::ScriptedModal modal;
    ASSERT_EQ(PostBatch(batch, state, modal, [](int) { return test::faultLine(2, 7); }), PostOutcome::Posted);

    // The new line takes the place of the torn bytes, which held no whole line.
    EXPECT_EQ(dir.readFile("time01.hvt"), whole + encode(test::faultLine(2, 7)));
    EXPECT_TRUE(modal.messages.empty());
}

TEST(DamagedFiles, listFilesOfOddLengthFillTheChoosersWithTheirWholeRecordsAndStayUntouched)
{
    test::TempDir dir;
    dir.enter();
    const std::string clients = encode(NameRecord{"Acme", 1}) + encode(NameRecord{"Beta", 2}) + "torn";
    const std::string employees = encode(EmployeeRecord{"Murphy", Currency::fromWhole(50), 1}) + std::string(39, '\xff');
    dir.writeFile("clients.dat", clients);
    dir.writeFile("employ.dat", employees);
    dir.writeFile("category.dat", std::string(31, '\0'));
    dir.writeFile("jobnames.dat", std::string(1, 'j'));

    const LoadedChoosers loaded = LoadChoosers(ProgramState{});
    ASSERT_EQ(loaded.status, FileStatus::Ok);
    EXPECT_EQ(loaded.items.clients, (std::vector<std::string>{ItemText("Acme", 1), ItemText("Beta", 2)}));
    EXPECT_EQ(loaded.items.employees, std::vector<std::string>{ItemText("Murphy", 1)});
    EXPECT_TRUE(loaded.items.categories.empty());
    EXPECT_EQ(loaded.items.jobs, std::vector<std::string>{kNoJobItem});
    EXPECT_EQ(lists::loadNameList("clients.dat").items.size(), 2u);
    EXPECT_EQ(lists::loadEmployeeList("employ.dat").items.size(), 1u);

    // Reading never trims or rewrites a file.
    EXPECT_EQ(dir.readFile("clients.dat"), clients);
    EXPECT_EQ(dir.readFile("employ.dat"), employees);
}

TEST(DamagedFiles, hostileNumbersAndNamesShowAsTextAndSurviveAWriteBackByteForByte)
{
    for (int variant = 0; variant < 5; ++variant) {
        SCOPED_TRACE(variant);
        const std::string bytes = hostileLine(variant);
        const EntryRecord r = decodeEntry(bytes);
        EXPECT_EQ(encode(r), bytes); // marking or deleting another line rewrites this one unchanged
        for (Currency c : {r.Rate, r.Hours, r.Charge, r.EntryDate}) {
            EXPECT_FALSE(AmountFormat(c.toDouble()).empty());
            EXPECT_FALSE(NumberText(c.toDouble()).empty());
        }
        const std::string date = dateToDdmmyyyy(currencyToDate(r.EntryDate));
        EXPECT_FALSE(date.empty());
        if (r.ClientNo > 0) {
            EXPECT_EQ(ItemNumber(ItemText(r.ClientName, r.ClientNo)), r.ClientNo);
        }
    }
    EXPECT_EQ(dateToDdmmyyyy(currencyToDate(Currency::fromWhole(0))), "00000000");
    EXPECT_EQ(dateToDdmmyyyy(currencyToDate(Currency::fromWhole(99999999))), "99999999");
}

TEST(DamagedFiles, listRebuildOverHostileLinesAndATornTailKeepsEveryNameByteForByte)
{
    test::TempDir dir;
    std::string lines;
    for (int variant = 0; variant < 5; ++variant)
        lines += hostileLine(variant);
    lines += encode(test::faultLine(3, 1));
    dir.writeFile("time01.hvt", lines + std::string(229, '\x9d'));

    const RebuildOutcome outcome = RebuildListFiles(dir.path());
    ASSERT_TRUE(outcome.complete());
    EXPECT_EQ(dir.readFile("time01.hvt"), lines + std::string(229, '\x9d')); // only read

    // Each odd client name is listed once, and reads back as the line spelled it.
    std::vector<NameRecord> clients;
    ASSERT_EQ(readAllRecords(dir / "clients.dat", clients), FileStatus::Ok);
    ASSERT_EQ(clients.size(), 6u);
    for (int variant = 0; variant < 5; ++variant)
        EXPECT_EQ(trimSpaces(clients[static_cast<std::size_t>(variant)].Name),
                  trimSpaces(decodeEntry(hostileLine(variant)).ClientName));
    std::vector<NameRecord> categories;
    ASSERT_EQ(readAllRecords(dir / "category.dat", categories), FileStatus::Ok);
    EXPECT_EQ(encode(categories.front()).substr(0, 5), "\x81\x8d\x8f\x90\x9d");
    EXPECT_EQ(std::filesystem::file_size(dir / "clients.dat") % NameRecord::kLength, 0u);
}

TEST(DamagedFiles, hoursTodayWithExtremeHoursAndDatesNeitherWrapsNorShowsAWrongTotal)
{
    test::TempDir dir;
    const Currency today = dateToCurrency(Date{2024, 12, 13});
    std::string lines;
    for (int i = 1; i <= 2; ++i) {
        EntryRecord r = test::faultLine(1, i);
        r.EntryDate = today;
        r.Hours = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
        lines += encode(r);
    }
    for (std::int64_t date : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        EntryRecord r = test::faultLine(2, 1);
        r.EntryDate = Currency::fromRaw(date);
        r.Hours = Currency::fromRaw(std::numeric_limits<std::int64_t>::min());
        lines += encode(r);
    }
    dir.writeFile("time01.hvt", lines);

    DaySums sums(today);
    const ActiveEmployees active = ListActiveEmployees(dir / "time01.hvt", today, &sums);
    ASSERT_EQ(active.status, FileStatus::Ok);
    // A date far ahead counts as recent, as any later date does; one far back does not.
    ASSERT_EQ(active.names.size(), 2u);
    // Two hours values at the top of the range have no sum that can be shown.
    EXPECT_FALSE(sums.hoursFor({active.names.front()}).has_value());
    EXPECT_EQ(HoursFormat(Currency::fromRaw(std::numeric_limits<std::int64_t>::min())), "-922337203685477.58");
}
