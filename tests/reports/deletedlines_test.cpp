// Deleted lines kept beside the entry file and put back: where they go back, what a deletion
// or put-back stopped half way leaves once the next user settles it, and how the kept file
// sits among the data files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entries.h"
#include "fileholder.h"
#include "records/startup.h"
#include "reports/deletedlines.h"
#include "reports/reportdelete.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

std::string line(int n)
{
    test::Line l;
    l.date = 20050100 + n;
    l.employee = "Employee " + std::to_string(n);
    l.comment = "line " + std::to_string(n);
    return encode(test::entryOf(l));
}

// The lines `numbers`, back to back.
std::string lines(const std::vector<int>& numbers)
{
    std::string out;
    for (int n : numbers)
        out += line(n);
    return out;
}

// Shared by every deletion that brings no stamp of its own, so several deletions in one test fall
// in the same second and only the order they were kept in tells them apart.
const DeletionStamp kStamp{{{2026, 12, 18}, 9, 30, 5}, "office-pc"};

// Accepts whichever record it is shown, so the check handed to deleteEntryRecord never decides the
// outcome here.
bool always(const EntryRecord&)
{
    return true;
}

// Each test gets its own temporary folder. The entry path is built from dir, so dir has to stay
// declared before it.
class KeptLines : public ::testing::Test {
public: // the cases' steps reach into the fixture

    test::TempDir dir;
    fs::path entry = dir / "time01.hvt";
    std::string keptName = "time01-deleted.dat";

    void write(const std::vector<int>& numbers) { dir.writeFile("time01.hvt", lines(numbers)); }
    std::string entryBytes() const { return dir.readFile("time01.hvt"); }
    void remove(std::int64_t n, const DeletionStamp& stamp = kStamp)
    {
        const DeleteResult r = deleteEntryRecord(entry, n, always, &stamp);
        ASSERT_TRUE(r.status == DeleteStatus::Deleted || r.status == DeleteStatus::FileRemoved) << r.error;
        ASSERT_EQ(r.error, "");
    }
    // Listing also settles what a stop left half done, so this call may rewrite the kept file. It
    // checks with EXPECT because ASSERT cannot be used in a function that returns a value.
    std::vector<KeptLine> kept()
    {
        const KeptEntries k = listKeptLines(entry);
        EXPECT_EQ(k.status, FileStatus::Ok) << k.error;
        return k.lines;
    }
    // Without endIfUnsure a doubtful place comes back as PlaceUnsure and the entry file stays as
    // it is; with it the line goes to the end.
    PutBackResult putBack(const KeptLine& k, bool endIfUnsure = false) { return putBackKeptLine(entry, k, endIfUnsure); }
};

} // namespace

TEST(KeptLineFile, SitsBesideTheEntryFileAsADataFileNoChooserOffers)
{
    struct Case {
        const char* entry;
        const char* kept;
    };
    // The extension is replaced whatever its case, the stem keeps its capitals, and a name without
    // an extension gets the ending all the same.
    for (const Case& c : {Case{"time01.hvt", "time01-deleted.dat"}, Case{"CHARGES.HVT", "CHARGES-deleted.dat"},
                          Case{"old.Hvt", "old-deleted.dat"}, Case{"noextension", "noextension-deleted.dat"}}) {
        const fs::path kept = deletedLinesFileFor(fs::path("data") / c.entry);
        EXPECT_EQ(kept, fs::path("data") / c.kept) << c.entry;
        // Backups and restores take "*.dat" with the list files; choosers and reports only "*.hvt".
        EXPECT_EQ(kept.extension(), ".dat") << c.kept;
    }
    test::TempDir dir;
    dir.writeFile("time01.hvt", lines({1, 2}));
    const DeletionStamp stamp = kStamp;
    ASSERT_EQ(deleteEntryRecord(dir / "time01.hvt", 1, always, &stamp).status, DeleteStatus::Deleted);
    ASSERT_TRUE(fs::exists(dir / "time01-deleted.dat"));
    EXPECT_EQ(entryFilesIn(dir.path()), std::vector<std::string>{"time01.hvt"});
}

TEST(KeptLineFile, RecordsRoundTripAndADamagedOrLaterOneIsNotRead)
{
    KeptLine k;
    k.phase = KeptPhase::PuttingBack;
    k.deletedAt = {{2026, 2, 3}, 23, 59, 58};
    k.machine = std::string(70, 'm'); // cut to the width
    // Larger than 32 bits can hold, so a narrower stored field would show up as a different number
    // below.
    k.recordNumber = 123456789012;
    k.putBackAt = 7;
    k.line = line(2);
    // No follower is set, as for the last line of a file, and the decoded record must show it as
    // absent too.
    k.before = line(1);
    const std::string bytes = encodeKeptLine(k);
    ASSERT_EQ(bytes.size(), kKeptLineLength);
    KeptLine back;
    ASSERT_TRUE(decodeKeptLine(bytes, back));
    EXPECT_EQ(back.phase, KeptPhase::PuttingBack);
    EXPECT_EQ(back.deletedAt.date, (Date{2026, 2, 3}));
    EXPECT_EQ(back.deletedAt.hour * 10000 + back.deletedAt.minute * 100 + back.deletedAt.second, 235958);
    EXPECT_EQ(back.machine, std::string(kMachineWidth, 'm'));
    EXPECT_EQ(back.recordNumber, 123456789012);
    EXPECT_EQ(back.putBackAt, 7);
    EXPECT_EQ(back.line, line(2));
    EXPECT_EQ(back.before, line(1));
    EXPECT_FALSE(back.follower);
    // Each round flips a single bit in a new copy. The first and the last byte are among the
    // places, so the check on a record has to reach both its ends.
    for (const std::size_t at : {std::size_t{0}, std::size_t{4}, std::size_t{300}, kKeptLineLength - 1}) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        EXPECT_FALSE(decodeKeptLine(damaged, back)) << at;
    }
}

// Deleted and put back: the file byte for byte as before, wherever the line was.
TEST_F(KeptLines, PutBackAtItsOldPlaceGivesTheFileBackByteForByte)
{
    // First, middle and last line: one has no line before it, one has both neighbours, one has no
    // follower.
    for (const int n : {1, 3, 5}) {
        write({1, 2, 3, 4, 5});
        const std::string before = entryBytes();
        remove(n);
        ASSERT_NE(entryBytes(), before);
        const auto k = kept();
        ASSERT_EQ(k.size(), 1u) << n;
        EXPECT_EQ(k[0].recordNumber, n);
        EXPECT_EQ(k[0].machine, "office-pc");
        EXPECT_EQ(k[0].line, line(n));
        const PutBackResult r = putBack(k[0]);
        ASSERT_EQ(r.status, PutBackStatus::PutBack) << r.error;
        EXPECT_EQ(r.at, n);
        EXPECT_TRUE(entryBytes() == before) << n;
        EXPECT_TRUE(kept().empty()) << n;
        // Once back it is kept no longer: a second put-back of the same listing does nothing.
        EXPECT_EQ(putBack(k[0]).status, PutBackStatus::Gone);
        EXPECT_TRUE(entryBytes() == before) << n;
    }
    // The only line: the file is left empty, and gets it back.
    write({7});
    // Record number 1, although the line is labelled 7.
    remove(1);
    EXPECT_EQ(entryBytes(), "");
    ASSERT_EQ(putBack(kept().at(0)).status, PutBackStatus::PutBack);
    EXPECT_TRUE(entryBytes() == lines({7}));
}

TEST_F(KeptLines, WhenTheFileChangedTheLineGoesBetweenItsNeighboursOrTheUserIsAsked)
{
    struct Case {
        const char* what;
        std::vector<int> start;
        int deleted;                                          // record number
        std::function<void(KeptLines&)> meanwhile;
        PutBackStatus first;                                  // without leave to go at the end
        std::vector<int> after;                               // once put back (at the end if asked)
    };
    const std::vector<Case> cases{
        {"a line before it deleted: between the same two lines", {1, 2, 3, 4, 5}, 3,
         [](KeptLines& t) { t.remove(1); }, PutBackStatus::PutBack, {2, 3, 4, 5}},
        {"the last line, lines before it deleted: at the end", {1, 2, 3}, 3, [](KeptLines& t) { t.remove(1); },
         PutBackStatus::PutBack, {2, 3}},
        {"lines posted after the last line: asked, then at the end", {1, 2, 3}, 3,
         [](KeptLines& t) { t.dir.writeFile("time01.hvt", t.entryBytes() + line(9)); }, PutBackStatus::PlaceUnsure,
         {1, 2, 9, 3}},
        {"its neighbour deleted: asked, then at the end", {1, 2, 3, 4, 5}, 3, [](KeptLines& t) { t.remove(3); },
         PutBackStatus::PlaceUnsure, {1, 2, 5, 3}},
        {"its neighbours twice in the file: asked", {1, 2, 3, 2, 4, 5}, 2,
         [](KeptLines& t) {
             // The same two lines also stand together later on: no place is sure.
             t.dir.writeFile("time01.hvt", lines({3, 1, 3, 2, 1, 3}));
         },
         PutBackStatus::PlaceUnsure, {3, 1, 3, 2, 1, 3, 2}},
        {"the first line, a line before it put in: asked", {1, 2}, 1,
         [](KeptLines& t) { t.dir.writeFile("time01.hvt", lines({8, 2})); }, PutBackStatus::PlaceUnsure, {8, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder. Records left by an earlier case would be older than this
        // one's, and all.back() below would pick the wrong line.
        fs::remove(dir / keptName);
        write(c.start);
        remove(c.deleted);
        // Taken before the file changes, to prove that the record picked from the later listing is
        // still this case's line.
        const KeptLine k = kept().at(0);
        c.meanwhile(*this);
        const std::string changed = entryBytes();
        // Other deletions meanwhile are listed too: the line of this case is the oldest.
        const std::vector<KeptLine> all = kept();
        const KeptLine& mine = all.back();
        ASSERT_EQ(mine.line, k.line);
        const PutBackResult r = putBack(mine);
        ASSERT_EQ(r.status, c.first) << r.error;
        if (r.status == PutBackStatus::PlaceUnsure) {
            EXPECT_TRUE(entryBytes() == changed) << "nothing may change before the user agrees";
            // The same listed record is used again: an unsure answer does not use it up.
            ASSERT_EQ(putBack(mine, true).status, PutBackStatus::PutBack);
        }
        EXPECT_TRUE(entryBytes() == lines(c.after)) << entryBytes().size() / 230 << " lines";
        // Only the line put back leaves the kept file. In the first case two are listed and one
        // stays, the line deleted meanwhile.
        EXPECT_EQ(kept().size(), all.size() - 1);
    }
}

TEST_F(KeptLines, ListedNewestFirstAndUnreadableRecordsLeftAlone)
{
    write({1, 2, 3, 4});
    DeletionStamp early = kStamp, late = kStamp;
    early.when.hour = 8;
    late.when.hour = 10;
    remove(1, late);
    remove(1, early);
    remove(1, late); // the same second as the first: kept later, so listed before it
    std::string file = dir.readFile(keptName);
    // Exactly one record long, so the records before it stay aligned and it counts as a single
    // unreadable one.
    file += std::string(kKeptLineLength, 'x'); // a record of some later version
    dir.writeFile(keptName, file);
    const KeptEntries k = listKeptLines(entry);
    ASSERT_EQ(k.status, FileStatus::Ok) << k.error;
    EXPECT_EQ(k.unreadable, 1);
    ASSERT_EQ(k.lines.size(), 3u);
    EXPECT_EQ(k.lines[0].line, line(3));
    EXPECT_EQ(k.lines[1].line, line(1));
    EXPECT_EQ(k.lines[2].line, line(2));
    // Three readable records and the unreadable one: listing drops nothing from the file.
    EXPECT_EQ(dir.readFile(keptName).size(), 4 * kKeptLineLength);
}

// Each row of the state table in deletedlines.h: the folder as a stop left it, and what the
// next user's listing makes of it. The entry file itself is never changed by the settling.
TEST_F(KeptLines, WhatAStopLeftHalfDoneIsSettledByTheNextUser)
{
    const auto keptAs = [](KeptPhase phase, std::int64_t n, std::int64_t putAt) {
        KeptLine k;
        k.phase = phase;
        k.deletedAt = kStamp.when;
        k.machine = kStamp.machine;
        k.recordNumber = n;
        k.putBackAt = putAt;
        k.line = line(3);
        k.before = line(2);
        k.follower = line(4);
        return encodeKeptLine(k);
    };
    std::string marked = line(4);
    marked[190] = 1;
    struct Case {
        const char* what;
        std::string entryFile;
        std::string keptFile;
        std::string keptAfter;
    };
    const std::string in = lines({1, 2, 3, 4, 5}), out = lines({1, 2, 4, 5});
    // Hides the fixture's kept() within this test, so the listing below calls listKeptLines
    // itself.
    const std::string kept = keptAs(KeptPhase::Kept, 3, 0);
    const std::vector<Case> cases{
        {"deleting, stopped before the entry file changed", in, keptAs(KeptPhase::Deleting, 3, 0), ""},
        {"the same, its follower marked since", lines({1, 2, 3}) + marked + line(5), keptAs(KeptPhase::Deleting, 3, 0),
         ""},
        {"deleting, stopped after the entry file changed", out, keptAs(KeptPhase::Deleting, 3, 0), kept},
        {"deleting, lines posted since", out + line(6), keptAs(KeptPhase::Deleting, 3, 0), kept},
        {"putting back, stopped before the entry file changed", out, keptAs(KeptPhase::PuttingBack, 3, 3), kept},
        {"putting back at the end, stopped before", out + line(6), keptAs(KeptPhase::PuttingBack, 3, 5), kept},
        {"putting back, stopped after the entry file changed", in, keptAs(KeptPhase::PuttingBack, 3, 3), ""},
        {"kept, and another line deleting", out, kept + keptAs(KeptPhase::Deleting, 3, 0), kept + kept},
        {"nothing half done", out, kept, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.writeFile("time01.hvt", c.entryFile);
        dir.writeFile(keptName, c.keptFile);
        const KeptEntries k = listKeptLines(entry);
        ASSERT_EQ(k.status, FileStatus::Ok) << k.error;
        // Compared inside EXPECT_TRUE so that a failure prints a count of records instead of raw
        // bytes.
        EXPECT_TRUE(dir.readFile(keptName) == c.keptAfter) << dir.readFile(keptName).size() / kKeptLineLength;
        EXPECT_TRUE(entryBytes() == c.entryFile);
        EXPECT_EQ(k.lines.size(), c.keptAfter.size() / kKeptLineLength);
    }
}

TEST_F(KeptLines, AKeptFileHeldElsewhereStopsTheDeletionBeforeAnythingChanges)
{
    write({1, 2, 3});
    // The file has to exist before it can be held; being empty, it adds no kept lines.
    dir.writeFile(keptName, "");
    test::FileHolder holder(dir / keptName);
    ASSERT_TRUE(holder.holding());
    const DeletionStamp stamp = kStamp;
    // The kept file must be available before the entry file is touched, otherwise the line could
    // be gone with no copy to put back.
    EXPECT_EQ(deleteEntryRecord(entry, 2, always, &stamp).status, DeleteStatus::InUse);
    EXPECT_TRUE(entryBytes() == lines({1, 2, 3}));
    EXPECT_EQ(listKeptLines(entry).status, FileStatus::InUse);
    holder.release();
    remove(2);
    EXPECT_TRUE(entryBytes() == lines({1, 3}));
}
