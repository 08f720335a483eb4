// The journal streamed in pieces: what a writer hands out in runs and a reader takes in
// pieces of any size must be the very journal earlier versions wrote and read whole, and a
// deletion from a file larger than one chunk must journal, move and redo its tail chunk by
// chunk to the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "faultscope.h"
#include "records/recordfile.h"
#include "records/recordjournal.h"
#include "sidefiles.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

// Written by the version that built journals whole in memory: three patches (one empty),
// final size 999; 102 bytes under the checksum, so it ends in a part word.
const std::string kEarlierJournal(
    "\x48\x56\x4a\x31\xe7\x03\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00"
    "\x00\x00\x0b\x00\x00\x00\x00\x00\x00\x00\x61\x62\x63\x64\x65\x66\x67\x68\x69\x6a\x6b\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x2c\x01\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00"
    "\x00\x01\x26\x4b\x70\x95\xba\xdf\x04\x29\x4e\x73\x98\xbd\xe2\x07\x2c\x51\x76\x9b\xc0\xe5\x0a\x2f\x96\x2a"
    "\xfa\x2e\x2d\xcc\x1b\x45\x48\x56\x4a\x45",
    114);

std::vector<RecordPatch> earlierPatches()
{
    std::string odd;
    for (int i = 0; i < 23; ++i)
        odd.push_back(static_cast<char>(i * 37 + 1));
    return {{5, "abcdefghijk"}, {0, ""}, {300, odd}};
}

bool samePatches(const std::vector<RecordPatch>& a, const std::vector<RecordPatch>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RecordPatch& x, const RecordPatch& y) {
        return x.offset == y.offset && x.bytes == y.bytes;
    });
}

// A file of `records` records of 230 bytes, each filled with a byte of its own.
std::string numberedRecords(int records)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(records) * 230);
    for (int n = 1; n <= records; ++n) {
        std::string r(230, static_cast<char>('!' + n % 90));
        r.replace(0, std::to_string(n).size(), std::to_string(n));
        out += r;
    }
    return out;
}

std::string without(const std::string& file, int record)
{
    return file.substr(0, static_cast<std::size_t>(record - 1) * 230) +
           file.substr(static_cast<std::size_t>(record) * 230);
}

} // namespace

TEST(JournalStream, EarlierJournalsReadTheSameAndTheSameJournalIsWritten)
{
    std::vector<RecordPatch> patches;
    std::int64_t size = 0;
    ASSERT_TRUE(decodeJournal(kEarlierJournal, patches, size));
    EXPECT_EQ(size, 999);
    EXPECT_TRUE(samePatches(patches, earlierPatches()));
    EXPECT_EQ(encodeJournal(earlierPatches(), 999), kEarlierJournal);

    // Fed in pieces of every size from one byte up: words of the checksum then straddle the
    // pieces at every place, and patch heads arrive split.
    for (std::size_t piece = 1; piece <= kEarlierJournal.size(); ++piece) {
        std::vector<std::pair<std::int64_t, std::string>> put;
        JournalReader r([&](std::int64_t offset, std::string_view b) {
            put.emplace_back(offset, std::string(b));
            return true;
        });
        for (std::size_t at = 0; at < kEarlierJournal.size(); at += piece)
            ASSERT_TRUE(r.feed(std::string_view(kEarlierJournal).substr(at, piece))) << piece;
        ASSERT_TRUE(r.finish()) << piece;
        EXPECT_EQ(r.finalSize(), 999);
        // The bytes arrive in pieces but at their places: put back together, they are the patches.
        std::string first, second;
        for (const auto& [offset, b] : put)
            (offset < 300 ? first : second) += b;
        EXPECT_EQ(first, "abcdefghijk") << piece;
        EXPECT_EQ(second, earlierPatches()[2].bytes) << piece;
    }

    // Written in runs of any size, it is the same journal.
    std::string streamed;
    JournalWriter w(999, 3, [&](std::string_view b) {
        streamed += b;
        return true;
    });
    ASSERT_TRUE(w.beginPatch(5, 11));
    for (char c : std::string("abcdefghijk"))
        ASSERT_TRUE(w.add(std::string_view(&c, 1)));
    ASSERT_TRUE(w.beginPatch(0, 0));
    ASSERT_TRUE(w.beginPatch(300, 23));
    ASSERT_TRUE(w.add(std::string_view(earlierPatches()[2].bytes).substr(0, 10)));
    ASSERT_TRUE(w.add(std::string_view(earlierPatches()[2].bytes).substr(10)));
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(streamed, kEarlierJournal);

    // Bytes other than announced make no journal.
    JournalWriter short_(10, 1, [](std::string_view) { return true; });
    ASSERT_TRUE(short_.beginPatch(0, 5));
    EXPECT_TRUE(short_.add("abc"));
    EXPECT_FALSE(short_.finish());
    JournalWriter long_(10, 1, [](std::string_view) { return true; });
    ASSERT_TRUE(long_.beginPatch(0, 2));
    EXPECT_FALSE(long_.add("abc"));

    // Anything after the end mark, or a changed byte anywhere, makes it no journal either.
    EXPECT_FALSE(decodeJournal(kEarlierJournal + "x", patches, size));
    for (std::size_t at = 0; at < kEarlierJournal.size(); ++at) {
        std::string damaged = kEarlierJournal;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        EXPECT_FALSE(decodeJournal(damaged, patches, size)) << at;
    }
}

// A tail of several chunks: journalled, moved up and, after a stop half way through the
// move, redone by the next open, chunk by chunk.
TEST(JournalStream, ADeletionFromAFileOfManyChunks)
{
    constexpr int kRecords = 12000; // about 2.6 chunks
    const std::string before = numberedRecords(kRecords);
    ASSERT_GT(before.size(), 2 * kJournalChunk);
    {
        test::TempDir dir;
        dir.writeFile("time01.hvt", before);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        ASSERT_TRUE(f.removeRecord(2)) << f.lastError();
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(dir.readFile("time01.hvt") == without(before, 2));
        EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
    }
    for (const RecordIoStep failing : {RecordIoStep::Read, RecordIoStep::Write}) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", before);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        {
            // The second chunk of the move fails: the first is already moved up.
            bool applying = false;
            int seen = 0;
            test::FaultScope fault([&](RecordIoStep s) {
                applying = applying || s == RecordIoStep::Apply;
                return applying && s == failing && ++seen == 2;
            });
            EXPECT_FALSE(f.removeRecord(2));
        }
        EXPECT_NE(f.lastError().find("next opened"), std::string::npos) << f.lastError();
        f.close();
        const std::string half = dir.readFile("time01.hvt");
        EXPECT_FALSE(half == before || half == without(before, 2)) << "the stop should leave it part moved";
        RecordFile again(230);
        ASSERT_EQ(again.open(dir / "time01.hvt"), FileStatus::Ok) << again.lastError();
        EXPECT_TRUE(again.close());
        EXPECT_TRUE(dir.readFile("time01.hvt") == without(before, 2)) << static_cast<int>(failing);
        EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
    }
    {
        // A read of the tail failing while it is being journalled: nothing has changed, and
        // nothing is left to redo.
        test::TempDir dir;
        dir.writeFile("time01.hvt", before);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        {
            int reads = 0;
            test::FaultScope fault([&](RecordIoStep s) { return s == RecordIoStep::Read && ++reads == 2; });
            EXPECT_FALSE(f.removeRecord(2));
        }
        EXPECT_EQ(f.lastError().find("next opened"), std::string::npos) << f.lastError();
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(dir.readFile("time01.hvt") == before);
        EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
        EXPECT_FALSE(fs::exists(dir / "time01.hvt.hvj.new"));
    }
}

// An insertion moves the records from its place one down, chunk by chunk like a deletion's
// tail, and a stop half way through the move is redone by the next open.
TEST(JournalStream, AnInsertionIntoAFileOfManyChunks)
{
    constexpr int kRecords = 12000;
    const std::string before = numberedRecords(kRecords);
    const std::string line(230, '@');
    const auto with = [&](int at) {
        std::string out = before;
        out.insert(static_cast<std::size_t>(at - 1) * 230, line);
        return out;
    };
    for (const int at : {1, 2, 6000, kRecords, kRecords + 1}) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", before);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        ASSERT_TRUE(f.insertRecord(at, line)) << at << ": " << f.lastError();
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(dir.readFile("time01.hvt") == with(at)) << at;
        EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
    }
    {
        test::TempDir dir;
        dir.writeFile("time01.hvt", before);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        {
            bool applying = false;
            int writes = 0;
            test::FaultScope fault([&](RecordIoStep s) {
                applying = applying || s == RecordIoStep::Apply;
                return applying && s == RecordIoStep::Write && ++writes == 2;
            });
            EXPECT_FALSE(f.insertRecord(2, line));
        }
        EXPECT_NE(f.lastError().find("next opened"), std::string::npos) << f.lastError();
        f.close();
        const std::string half = dir.readFile("time01.hvt");
        EXPECT_FALSE(half == before || half == with(2)) << "the stop should leave it part moved";
        RecordFile again(230);
        ASSERT_EQ(again.open(dir / "time01.hvt"), FileStatus::Ok) << again.lastError();
        EXPECT_TRUE(again.close());
        EXPECT_TRUE(dir.readFile("time01.hvt") == with(2));
    }
    {
        // Places outside the file, and anything but one whole record, are refused untouched.
        test::TempDir dir;
        dir.writeFile("time01.hvt", before);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        EXPECT_FALSE(f.insertRecord(0, line));
        EXPECT_FALSE(f.insertRecord(kRecords + 2, line));
        EXPECT_FALSE(f.insertRecord(1, line.substr(1)));
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(dir.readFile("time01.hvt") == before);
    }
}

namespace {

// The journal a deletion of `record` from `file` writes: the records after it, one place up.
std::string deletionJournal(const std::string& file, int record)
{
    const auto at = static_cast<std::size_t>(record - 1) * 230;
    return encodeJournal({{static_cast<std::int64_t>(at), file.substr(at + 230)}},
                         static_cast<std::int64_t>(file.size()) - 230);
}

} // namespace

// A large journal keeps its disk space once retired, is never redone, and the next large
// rewrite writes its body over it; a small one is cut back to its header.
TEST(SpareJournal, ALargeJournalKeepsItsSpaceAndASmallOneIsCutBack)
{
    test::SpareJournalScope spare(1000);
    const std::string before = numberedRecords(20);
    test::TempDir dir;
    dir.writeFile("time01.hvt", before);
    const std::string once = without(before, 1);
    const fs::path journal = dir / "time01.hvt.hvj";
    {
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        ASSERT_TRUE(f.removeRecord(1)) << f.lastError();
        EXPECT_TRUE(f.close());
    }
    EXPECT_TRUE(dir.readFile("time01.hvt") == once);
    EXPECT_FALSE(test::journalCommitted(journal));
    EXPECT_TRUE(test::journalBody(journal) == deletionJournal(before, 1));
    const auto largeSize = fs::file_size(journal);
    EXPECT_GE(largeSize, static_cast<std::uintmax_t>(kJournalBodyAt) + deletionJournal(before, 1).size());

    // A line posted after it: were the retired journal redone, it would cut the line off.
    const std::string line = numberedRecords(21).substr(20 * 230);
    {
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        ASSERT_EQ(f.append(line), 20);
        EXPECT_TRUE(f.close());
    }
    const std::string posted = once + line;
    // Read through the open file: Windows lets no one else in while it is held.
    const auto contents = [](const RecordFile& held) {
        std::string all;
        return held.readRange(1, held.count(), all) == held.count() ? all : std::string("unreadable");
    };
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
    EXPECT_TRUE(contents(f) == posted);

    // A shorter journal over the large one: its header covers exactly that journal, no more,
    // and the space stays.
    std::string journalInPlace;
    {
        test::FaultScope look([&](RecordIoStep s) {
            if (s == RecordIoStep::Apply)
                journalInPlace = test::journalBody(journal);
            return false;
        });
        ASSERT_TRUE(f.removeRecord(15)) << f.lastError();
    }
    EXPECT_TRUE(journalInPlace == deletionJournal(posted, 15)) << journalInPlace.size();
    EXPECT_TRUE(contents(f) == without(posted, 15));
    EXPECT_EQ(fs::file_size(journal), largeSize);

    // A small rewrite: its journal is cut back to the header once it is retired.
    ASSERT_TRUE(f.write(1, std::string(230, 'w'))) << f.lastError();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(fs::file_size(journal), static_cast<std::uintmax_t>(kJournalBodyAt));
    EXPECT_FALSE(test::journalCommitted(journal));
}

// What an earlier version left under its scratch name is never redone, whatever it holds, and goes.
TEST(SpareJournal, AnEarlierVersionsScratchIsNeverRedoneAndGoes)
{
    const std::string before = numberedRecords(20);
    const std::string complete = deletionJournal(before, 1);
    for (const std::string& scratch : {complete, complete.substr(0, 1000), complete.substr(0, 999)}) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", before);
        dir.writeFile("time01.hvt.hvj.new", scratch);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(dir.readFile("time01.hvt") == before) << scratch.size();
        EXPECT_FALSE(fs::exists(dir / "time01.hvt.hvj.new")) << scratch.size();
    }
}

// Failures around the journal: writing it fails the rewrite with the file untouched, nothing
// to redo and its space given back (a full disk); a journal that cannot be retired once the
// file is changed leaves the file new, and this open retires it before it changes anything
// else, so that a line posted next is not cut off by the next open's redo.
TEST(SpareJournal, FailuresAroundTheJournalLeaveTheFileOldOrNew)
{
    test::SpareJournalScope spare(1000);
    const std::string before = numberedRecords(20);
    const std::string after = without(before, 2);
    const std::string line = numberedRecords(21).substr(20 * 230);
    struct Case {
        const char* what;
        RecordIoFault fault;
        bool done; // removeRecord's answer
    };
    const std::vector<Case> cases{
        {"writing the journal fails", RecordIoFault([](RecordIoStep s) { return s == RecordIoStep::Write; }), false},
        {"the journal cannot be retired", RecordIoFault([](RecordIoStep s) { return s == RecordIoStep::Retire; }),
         true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", before);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << c.what;
        {
            test::FaultScope fault(c.fault);
            EXPECT_EQ(f.removeRecord(2), c.done) << c.what << ": " << f.lastError();
        }
        if (!c.done) {
            EXPECT_EQ(f.lastError().find("next opened"), std::string::npos) << c.what << ": " << f.lastError();
            EXPECT_EQ(fs::file_size(dir / "time01.hvt.hvj"), static_cast<std::uintmax_t>(kJournalBodyAt)) << c.what;
        } else {
            EXPECT_TRUE(test::journalCommitted(dir / "time01.hvt.hvj")) << c.what;
        }
        ASSERT_EQ(f.append(line), c.done ? 20 : 21) << c.what << ": " << f.lastError();
        EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj")) << c.what;
        EXPECT_TRUE(f.close());
        RecordFile again(230);
        ASSERT_EQ(again.open(dir / "time01.hvt"), FileStatus::Ok) << c.what << ": " << again.lastError();
        EXPECT_TRUE(again.close());
        EXPECT_TRUE(dir.readFile("time01.hvt") == (c.done ? after : before) + line) << c.what;
    }
}
