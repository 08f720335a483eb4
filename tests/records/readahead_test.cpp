// A file read a block ahead on a thread of its own: every record once and in order, whatever
// the file's length against the block; a failed read ends it, with nothing after it handed out.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "faultscope.h"
#include "records/readahead.h"
#include "records/recordfile.h"
#include "tempdir.h"

using namespace horavia;

namespace {

constexpr std::size_t kLength = 8;
constexpr std::int64_t kBlock = 4;

std::string numbered(std::int64_t count)
{
    std::string bytes;
    for (std::int64_t i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        bytes += std::string(kLength - n.size(), '.') + n;
    }
    return bytes;
}

} // namespace

TEST(BlockReadAhead, HandsOutEveryRecordOnceInOrder)
{
    for (const std::int64_t total : {std::int64_t{0}, std::int64_t{1}, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock,
                                     7 * kBlock + 3, std::int64_t{1000}}) {
        test::TempDir dir;
        dir.writeFile("a.dat", numbered(total));
        RecordFile file(kLength);
        ASSERT_EQ(file.open(dir / "a.dat"), FileStatus::Ok);
        std::string got;
        int blocks = 0;
        {
            BlockReadAhead ahead(file, total, kBlock);
            std::string_view block;
            while (ahead.next(block)) {
                EXPECT_EQ(block.size() % kLength, 0u);
                EXPECT_LE(block.size(), kBlock * kLength);
                got += block;
                ++blocks;
            }
            EXPECT_FALSE(ahead.failed()) << total;
            EXPECT_FALSE(ahead.next(block)) << "past the end, " << total;
        }
        EXPECT_EQ(got, numbered(total)) << total;
        EXPECT_EQ(blocks, (total + kBlock - 1) / kBlock) << total;
        EXPECT_TRUE(file.close());
    }
}

TEST(BlockReadAhead, AFailedReadEndsItWithTheBlocksBeforeHandedOut)
{
    constexpr std::int64_t total = 5 * kBlock + 2; // six reads
    for (const int failing : {1, 2, 4, 6}) {
        test::TempDir dir;
        dir.writeFile("a.dat", numbered(total));
        RecordFile file(kLength);
        ASSERT_EQ(file.open(dir / "a.dat"), FileStatus::Ok);
        std::atomic<int> reads = 0;
        std::string got;
        {
            test::FaultScope fault([&](RecordIoStep s) { return s == RecordIoStep::Read && ++reads == failing; });
            BlockReadAhead ahead(file, total, kBlock);
            std::string_view block;
            while (ahead.next(block))
                got += block;
            EXPECT_TRUE(ahead.failed()) << failing;
            EXPECT_FALSE(ahead.next(block));
        }
        EXPECT_EQ(reads, failing) << "nothing is read after a failure";
        EXPECT_EQ(got, numbered((failing - 1) * kBlock)) << failing;
        EXPECT_FALSE(file.lastError().empty());
    }
}

// A file that turns out shorter than the caller was told is a failure, never a shorter scan.
TEST(BlockReadAhead, AFileShorterThanToldFails)
{
    test::TempDir dir;
    dir.writeFile("a.dat", numbered(3 * kBlock));
    RecordFile file(kLength);
    ASSERT_EQ(file.open(dir / "a.dat"), FileStatus::Ok);
    BlockReadAhead ahead(file, 3 * kBlock + 1, kBlock);
    std::string_view block;
    int blocks = 0;
    while (ahead.next(block))
        ++blocks;
    EXPECT_EQ(blocks, 3);
    EXPECT_TRUE(ahead.failed());
}

// A caller that stops early leaves at once: the thread is told to stop while it waits.
TEST(BlockReadAhead, StoppingEarlyLetsTheThreadGo)
{
    test::TempDir dir;
    dir.writeFile("a.dat", numbered(50 * kBlock));
    RecordFile file(kLength);
    ASSERT_EQ(file.open(dir / "a.dat"), FileStatus::Ok);
    for (int taken = 0; taken < 3; ++taken) {
        BlockReadAhead ahead(file, 50 * kBlock, kBlock);
        std::string_view block;
        for (int i = 0; i < taken; ++i)
            ASSERT_TRUE(ahead.next(block));
    }
    std::string last;
    ASSERT_EQ(file.readRange(50 * kBlock, 1, last), 1);
    EXPECT_EQ(last, numbered(50 * kBlock).substr((50 * kBlock - 1) * kLength));
}
