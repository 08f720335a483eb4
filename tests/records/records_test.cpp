/*
 * Short checks of the record layer's basics: the byte layout of an employee record, the exclusive
 * open against a second opener in this process and in another, and the conversions between numbers
 * and text.
 */
#include <gtest/gtest.h>

#include "fileholder.h"
#include "records/itemtext.h"
#include "records/numbers.h"
#include "records/recordfile.h"
#include "tempdir.h"

using namespace horavia;

TEST(Records, EmployeeRoundTripIsByteExact)
{
    EmployeeRecord e{"Murphy, J", Currency::fromDouble(45.5), 1};
    const std::string bytes = encode(e);
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 30), "Murphy, J" + std::string(21, ' '));
    EXPECT_EQ(encode(decodeEmployee(bytes)), bytes);
}

TEST(RecordFile, SecondOpenIsInUseUntilClosed)
{
    test::TempDir dir;
    const auto path = dir / "time01.hvt";
    TypedRecordFile<EntryRecord> first;
    ASSERT_EQ(first.open(path), FileStatus::Ok);
    TypedRecordFile<EntryRecord> second;
    EXPECT_EQ(second.open(path), FileStatus::InUse);
    first.close();
    EXPECT_EQ(second.open(path), FileStatus::Ok);
}

TEST(RecordFile, AnotherProcessHoldingTheFileMeansInUse)
{
    test::TempDir dir;
    const auto path = dir / "clients.dat";
    test::FileHolder holder(path);
    ASSERT_TRUE(holder.holding());
    TypedRecordFile<NameRecord> f;
    EXPECT_EQ(f.open(path), FileStatus::InUse);
    holder.release();
    EXPECT_EQ(f.open(path), FileStatus::Ok);
}

TEST(Numbers, Basics)
{
    EXPECT_EQ(NumberText(83.33333333333333), "83.3333333333333");
    EXPECT_EQ(NumberText(0.5), "0.5");
    EXPECT_EQ(LeadingNumber("1,5"), 1.0);
    // Spaces are skipped even between digits, so 1 and 2.5 join to 12.5, and the x ends the number
    // as the comma does above.
    EXPECT_EQ(LeadingNumber(" 1 2.5x"), 12.5);
    // Halves round away from zero, and 2.675 counts as a half although the nearest double lies
    // just below it.
    EXPECT_EQ(AmountFormat(2.675), "2.68");
    EXPECT_EQ(AmountFormat(-0.125), "-0.13");
    EXPECT_EQ(ItemNumber(ItemText("  Acme ", 7)), 7);
    EXPECT_EQ(ItemNumber("  ALL"), 0);
}
