// Test helper: one machine deleting or marking entries through the report logic while others
// post. It runs the On Screen report, deletes (or marks) the listed lines its rule picks, and
// on "in use" tries again a moment later; when the rows no longer show the lines (others
// deleted or posted in between) it runs the report again, as the user is told to.
//   reviser <entry file> delete|mark <writers> <lines each> <seconds allowed> <share> <shares>
// Deletes every line numbered 7 modulo 100 (or marks every line numbered 31 modulo 100) of
// the writers numbered <share> modulo <shares>, and exits 0 once each of them has been
// deleted (or marked).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "faultlines.h"
#include "reports/marking.h"
#include "reports/reportdelete.h"
#include "reports/reportrun.h"

using namespace horavia;

int main(int argc, char* argv[])
{
    if (argc < 8)
        return 1;
    const std::filesystem::path entryFile = argv[1];
    const bool deleting = std::strcmp(argv[2], "delete") == 0;
    const int writers = std::atoi(argv[3]);
    const int linesEach = std::atoi(argv[4]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[5]));
    const int share = std::atoi(argv[6]);
    const int shares = std::max(1, std::atoi(argv[7]));
    const int pick = deleting ? 7 : 31;
    std::minstd_rand random(static_cast<unsigned>(deleting ? 10 + share : 20 + share));
    const auto pause = [&] { std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 800)); };

    std::set<std::pair<int, int>> done;
    int myWriters = 0;
    for (int w = 1; w <= writers; ++w)
        myWriters += w % shares == share;
    const std::size_t wanted = static_cast<std::size_t>(myWriters) * ((linesEach - pick) / 100 + (linesEach >= pick));
    long reports = 0, inUse = 0, stale = 0;
    ReportSelection selection; // everything, marked lines hidden
    while (done.size() < wanted) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "%s: out of time with %zu of %zu done\n", argv[2], done.size(), wanted);
            return 3;
        }
        if (!std::filesystem::exists(entryFile)) {
            pause();
            continue;
        }
        ReportGrid grid;
        const ReportRunResult run = RunOnScreenReport(entryFile, selection, grid);
        ++reports;
        if (run.status == FileStatus::InUse) {
            ++inUse;
            pause();
            continue;
        }
        if (!run.completed()) {
            std::fprintf(stderr, "%s: report failed: %s\n", argv[2], run.error.c_str());
            return 2;
        }
        // The rows this machine acts on.
        std::vector<int> rows;
        for (int row = 1; row <= static_cast<int>(grid.entries().size()); ++row) {
            const test::LineId id = test::identify(grid.entryAt(row)->charge);
            if (id.line % 100 == pick && id.writer % shares == share)
                rows.push_back(row);
        }
        if (rows.empty()) {
            pause();
            continue;
        }
        if (deleting) {
            // One line per report: after each deletion the report is run again.
            for (;;) {
                const ReportRow& row = *grid.entryAt(rows.front());
                const DeleteResult r = deleteEntryRecord(entryFile, grid.recordNumberAt(rows.front()),
                                                         [&](const EntryRecord& e) { return grid.rowShows(row, e); });
                if (r.status == DeleteStatus::InUse) {
                    ++inUse;
                    pause();
                    continue;
                }
                if (r.status == DeleteStatus::Stale) {
                    ++stale;
                    break;
                }
                if (r.status != DeleteStatus::Deleted && r.status != DeleteStatus::FileRemoved) {
                    std::fprintf(stderr, "delete failed: %s\n", r.error.c_str());
                    return 2;
                }
                const test::LineId id = test::identify(row.charge);
                done.insert({id.writer, id.line});
                break;
            }
        } else {
            // The report the user marks from lists just the picked lines, as stored (names padded).
            ReportGrid listed;
            listed.beginReport();
            for (const int row : rows) {
                const test::LineId id = test::identify(grid.entryAt(row)->charge);
                listed.addEntry(decodeEntry(encode(test::faultLine(id.writer, id.line))), grid.recordNumberAt(row));
            }
            for (;;) {
                const MarkResult r = markEntries(entryFile, listed);
                if (r.status == MarkStatus::InUse) {
                    ++inUse;
                    pause();
                    continue;
                }
                if (r.status == MarkStatus::Stale) {
                    ++stale;
                    break;
                }
                if (r.status != MarkStatus::Marked) {
                    std::fprintf(stderr, "marking failed: %s\n", r.error.c_str());
                    return 2;
                }
                for (const int row : rows) {
                    const test::LineId id = test::identify(grid.entryAt(row)->charge);
                    done.insert({id.writer, id.line});
                }
                break;
            }
        }
    }
    std::printf("%s: %zu lines, %ld reports run, %ld times \"in use\", %ld stale refusals\n",
                deleting ? "deleting" : "marking", done.size(), reports, inUse, stale);
    return 0;
}
