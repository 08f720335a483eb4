// Many machines posting to one entry file at once, each through the posting code and each
// clicking "Post Timesheet" again whenever the file is in use: every line arrives exactly
// once, whole and byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "faultlines.h"
#include "records/childprocess.h"
#include "records/recordfile.h"
#include "tempdir.h"

using namespace horavia;

namespace {

#ifdef _WIN32
// Starting and locking under Wine is much slower; the same race with fewer lines.
constexpr int kPosters = 4;
constexpr int kLinesEach = 150;
#else
constexpr int kPosters = 8;
constexpr int kLinesEach = 1000;
#endif
// Each poster gives up after this long, so a lock that never frees fails the test instead
// of hanging it.
constexpr int kSecondsAllowed = 90;

// Starts the posters, each posting kLinesEach lines as writer 1 to kPosters.
std::vector<std::unique_ptr<test::ChildProcess>> startPosters(const test::TempDir& dir, const std::string& entryFile)
{
    const auto poster = test::buildPath(HORAVIA_POSTER_EXE);
    std::vector<std::unique_ptr<test::ChildProcess>> posters;
    for (int w = 1; w <= kPosters; ++w) {
        posters.push_back(std::make_unique<test::ChildProcess>(
            poster, std::vector<std::string>{dir.path().string(), entryFile, std::to_string(w),
                                             std::to_string(kLinesEach), std::to_string(kSecondsAllowed)}));
        EXPECT_TRUE(posters.back()->started());
    }
    return posters;
}

// Reads the shared entry file back: every record one of the posted lines, none twice, each
// byte for byte as posted, with Marked set exactly on the lines `markedLine` picks and none
// of the lines `deletedLine` picks. Returns the lines found.
std::set<std::pair<int, int>> checkPostedLines(const std::filesystem::path& entryFile, std::int64_t expectedCount,
                                               bool (*deletedLine)(int), bool (*markedLine)(int))
{
    std::set<std::pair<int, int>> seen;
    RecordFile file(EntryRecord::kLength);
    EXPECT_EQ(file.open(entryFile), FileStatus::Ok);
    EXPECT_EQ(file.count(), expectedCount);
    std::string bytes;
    for (std::int64_t n = 1; n <= file.count(); ++n) {
        if (!file.read(n, bytes)) {
            ADD_FAILURE() << "record " << n << " could not be read";
            break;
        }
        const test::LineId id = test::identify(decodeEntry(bytes));
        if (!(id.writer >= 1 && id.writer <= kPosters && id.line >= 1 && id.line <= kLinesEach)) {
            ADD_FAILURE() << "record " << n << " is none of the posted lines";
            continue;
        }
        EXPECT_FALSE(deletedLine(id.line)) << "record " << n << " was deleted but is back";
        EntryRecord expected = test::faultLine(id.writer, id.line);
        expected.Marked = markedLine(id.line) ? 1 : 0;
        EXPECT_EQ(bytes, encode(expected)) << "record " << n << " is torn or wrongly marked";
        EXPECT_TRUE(seen.insert({id.writer, id.line}).second) << "record " << n << " posted twice";
    }
    return seen;
}

} // namespace

TEST(MultiProcessPosting, everyLineOfEveryPosterArrivesOnceAndByteExact)
{
    test::TempDir dir;
    const std::string entryFile = "shared.hvt";
    for (auto& p : startPosters(dir, entryFile))
        EXPECT_EQ(p->wait(), 0);

    const auto none = [](int) { return false; };
    const auto seen = checkPostedLines(dir / entryFile, kPosters * kLinesEach, none, none);
    EXPECT_EQ(std::filesystem::file_size(dir / entryFile),
              static_cast<std::uintmax_t>(kPosters * kLinesEach) * EntryRecord::kLength);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kPosters * kLinesEach));
    std::printf("%d posters x %d lines: %zu records, all intact\n", kPosters, kLinesEach, seen.size());
}

// The same posting while one machine deletes and another marks entries from its reports,
// each running the report again whenever the rows it shows have moved.
TEST(MultiProcessPosting, linesPostedWhileOthersDeleteAndMarkAreAllThereExceptTheDeletedAndTheMarkedAreMarked)
{
    test::TempDir dir;
    const std::string entryFile = "shared.hvt";
    const auto reviser = test::buildPath(HORAVIA_REVISER_EXE);
    auto processes = startPosters(dir, entryFile);
    // Two machines delete (each its own writers' lines, so each moves the other's rows) and
    // one marks.
    const std::vector<std::vector<std::string>> revisers = {
        {"delete", "0", "2"}, {"delete", "1", "2"}, {"mark", "0", "1"}};
    for (const auto& r : revisers) {
        processes.push_back(std::make_unique<test::ChildProcess>(
            reviser,
            std::vector<std::string>{(dir / entryFile).string(), r[0], std::to_string(kPosters),
                                     std::to_string(kLinesEach), std::to_string(kSecondsAllowed), r[1], r[2]}));
        ASSERT_TRUE(processes.back()->started());
    }
    for (auto& p : processes)
        EXPECT_EQ(p->wait(), 0);

    // Deleted: lines numbered 7 modulo 100; marked: 31 modulo 100.
    const int deletedEach = (kLinesEach - 7) / 100 + 1;
    const int markedEach = (kLinesEach - 31) / 100 + 1;
    const auto isDeleted = [](int line) { return line % 100 == 7; };
    const auto isMarked = [](int line) { return line % 100 == 31; };
    const auto seen = checkPostedLines(dir / entryFile, kPosters * (kLinesEach - deletedEach), isDeleted, isMarked);
    int marked = 0;
    for (const auto& [writer, line] : seen)
        marked += isMarked(line);
    EXPECT_EQ(marked, kPosters * markedEach);
    std::printf("%d posters x %d lines with %d deleted and %d marked meanwhile: %zu records, all intact\n", kPosters,
                kLinesEach, kPosters * deletedEach, marked, seen.size());
}
