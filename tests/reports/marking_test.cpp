// Marking the listed entries: exactly those records, only the Marked field, nothing when
// the file is held elsewhere or a listed record has moved.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "entryfiles.h"
#include "faultscope.h"
#include "fileholder.h"

#include "records/recordfile.h"
#include "reports/marking.h"

using namespace horavia;
using horavia::test::entry;

namespace {

class MarkingTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "time01.hvt";
    std::vector<EntryRecord> entries;

    void SetUp() override
    {
        for (int i = 1; i <= 8; ++i) {
            EntryRecord e = entry(20050100 + i, i % 3, i, 45 * i);
            e.Reserved.fill(static_cast<char>(0x40 + i)); // bytes we never write must survive
            entries.push_back(e);
        }
        dir.writeFile("time01.hvt", test::entryBytes(entries));
    }

    // A report grid listing the given records, then its totals row.
    ReportGrid grid(const std::vector<int>& numbers) const
    {
        ReportGrid g;
        g.beginReport();
        for (int n : numbers)
            g.addEntry(entries[static_cast<std::size_t>(n - 1)], n);
        const int totals = static_cast<int>(numbers.size()) + 1;
        g.setRowCount(std::max(g.rowCount(), totals + 1));
        g.setCell(totals, kCategoryColumn, "Totals");
        g.setCell(totals, kHoursColumn, "1.00");
        return g;
    }
};

} // namespace

TEST_F(MarkingTest, MarksExactlyTheListedRecordsAndChangesNoOtherByte)
{
    const std::string before = dir.readFile("time01.hvt");
    const MarkResult r = markEntries(file, grid({7, 2, 3, 5, 8}));
    EXPECT_EQ(r.status, MarkStatus::Marked);
    EXPECT_EQ(r.marked, 5);

    const std::string after = dir.readFile("time01.hvt");
    ASSERT_EQ(after.size(), before.size());
    std::vector<EntryRecord> expected = entries;
    for (int n : {7, 2, 3, 5, 8})
        expected[static_cast<std::size_t>(n - 1)].Marked = 1;
    EXPECT_EQ(after, test::entryBytes(expected));
}

TEST_F(MarkingTest, AGridWithoutRecordNumbersMarksNothing)
{
    ReportGrid g = grid({});
    g.setCell(2, kClientColumn, "Acme"); // a summary row
    g.setCell(2, kHoursColumn, "4.00");
    const MarkResult r = markEntries(file, g);
    EXPECT_EQ(r.status, MarkStatus::NoneListed);
    EXPECT_EQ(r.marked, 0);
}

TEST_F(MarkingTest, AFileHeldElsewhereIsLeftAlone)
{
    const std::string before = dir.readFile("time01.hvt");
    {
        test::FileHolder holder(file);
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(markEntries(file, grid({1, 2})).status, MarkStatus::InUse);
    }
    EXPECT_EQ(dir.readFile("time01.hvt"), before);
}

TEST_F(MarkingTest, ARecordThatIsNoLongerTheListedEntryMarksNothing)
{
    const ReportGrid listed = grid({2, 6, 8});
    // Another machine deletes record 4 after the report was made: 6 and 8 now hold others.
    std::vector<EntryRecord> shifted = entries;
    shifted.erase(shifted.begin() + 3);
    dir.writeFile("time01.hvt", test::entryBytes(shifted));
    const std::string before = dir.readFile("time01.hvt");

    const MarkResult r = markEntries(file, listed);
    EXPECT_EQ(r.status, MarkStatus::Stale);
    EXPECT_EQ(r.staleRecord, 6);
    EXPECT_EQ(r.marked, 0);
    EXPECT_EQ(dir.readFile("time01.hvt"), before);
}

TEST_F(MarkingTest, AnAlreadyMarkedEntryIsWrittenAgainAndCounted)
{
    entries[0].Marked = 1;
    dir.writeFile("time01.hvt", test::entryBytes(entries));
    const MarkResult r = markEntries(file, grid({1, 2}));
    EXPECT_EQ(r.status, MarkStatus::Marked);
    EXPECT_EQ(r.marked, 2);
}

// Another machine deletes the listed line, and a twin that differs only where the report
// shows nothing (an item number, the reserved bytes) moves up to its number: the twin is not
// the listed line and is not marked.
TEST_F(MarkingTest, ATwinThatDiffersOnlyInUnshownBytesIsNotTheListedEntry)
{
    const std::vector<std::function<void(EntryRecord&)>> twins{
        [](EntryRecord& e) { e.ClientNo = static_cast<std::int16_t>(e.ClientNo + 7); },
        [](EntryRecord& e) { e.JobNo = 3; },
        [](EntryRecord& e) { e.Reserved[5] = 'x'; },
    };
    for (std::size_t t = 0; t < twins.size(); ++t) {
        SetUp();
        EntryRecord twin = entries[2];
        twins[t](twin);
        entries.insert(entries.begin() + 3, twin);
        dir.writeFile("time01.hvt", test::entryBytes(entries));
        const ReportGrid listed = grid({3});
        entries.erase(entries.begin() + 2); // deleted elsewhere: the twin is record 3 now
        dir.writeFile("time01.hvt", test::entryBytes(entries));
        const std::string before = dir.readFile("time01.hvt");

        const MarkResult r = markEntries(file, listed);
        EXPECT_EQ(r.status, MarkStatus::Stale) << t;
        EXPECT_EQ(dir.readFile("time01.hvt"), before) << t;
        entries.clear();
    }
}

// The marks go in one rewrite: a failure at any step marks none of them.
TEST_F(MarkingTest, AFailureMarksNothing)
{
    for (const RecordIoStep step : {RecordIoStep::Write, RecordIoStep::Flush, RecordIoStep::Commit}) {
        const std::string before = dir.readFile("time01.hvt");
        {
            test::FaultScope fault(step);
            EXPECT_EQ(markEntries(file, grid({2, 4})).status, MarkStatus::Failed) << static_cast<int>(step);
        }
        EXPECT_EQ(dir.readFile("time01.hvt"), before) << static_cast<int>(step);
    }
}
