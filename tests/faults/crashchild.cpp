// Test helper: runs one whole-file operation on a data folder, to be killed part-way.
//   fault_crash_child [kill-at <n> | count-steps <file>] restore <archive> <data folder>
//   fault_crash_child [kill-at <n> | count-steps <file>] rebuild <data folder>
//   fault_crash_child [kill-at <n> | count-steps <file>] delete <entry file> <record number>
//   fault_crash_child [kill-at <n> | count-steps <file>] delete-keep <entry file> <record number>
//   fault_crash_child [kill-at <n> | count-steps <file>] put-back <entry file>
//   fault_crash_child [kill-at <n> | count-steps <file>] mark <entry file> <every nth record>
//   fault_crash_child [kill-at <n> | count-steps <file>] post <entry file> <lines> <report file>
// "delete-keep" keeps the line beside the entry file as the Reports window does; "put-back"
// puts the newest kept line back, as listed before the fault seam is armed.
// "post" appends lines 1 to n one by one, as posting does, and writes each line's number to
// the report file once it is told the line is posted.
// "kill-at n" kills the process (SIGKILL) just before its n-th record-file system step (open,
// read, write, flush, rename, close); "count-steps" writes how many steps a whole run takes.
// Exits 0 when the operation finished and reported success.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backup/backup.h"
#include "faultlines.h"
#include "mainwin/listrebuild.h"
#include "records/recordfault.h"
#include "records/recordfile.h"
#include "reports/deletedlines.h"
#include "reports/marking.h"
#include "reports/reportdelete.h"

using namespace horavia;

namespace {

// The report the user marks from: every nth entry of the file as it stands, read before the
// fault seam is armed so that only the marking's own steps count.
ReportGrid everyNth(const char* entryFile, long nth)
{
    std::ifstream in(entryFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReportGrid grid;
    grid.beginReport();
    const std::int64_t count = static_cast<std::int64_t>(bytes.size() / EntryRecord::kLength);
    for (std::int64_t n = nth; n <= count; n += nth)
        grid.addEntry(decodeEntry(bytes.substr((n - 1) * EntryRecord::kLength, EntryRecord::kLength)), n);
    return grid;
}

} // namespace

int main(int argc, char* argv[])
{
    long steps = 0;
    long killAt = 0;
    const char* countFile = nullptr;
    if (argc > 3 && std::strcmp(argv[1], "kill-at") == 0)
        killAt = std::atol(argv[2]);
    else if (argc > 3 && std::strcmp(argv[1], "count-steps") == 0)
        countFile = argv[2];
    if (killAt > 0 || countFile) {
        argv += 2;
        argc -= 2;
    }
    ReportGrid grid;
    if (argc == 4 && std::strcmp(argv[1], "mark") == 0)
        grid = everyNth(argv[2], std::atol(argv[3]));
    KeptEntries kept;
    if (argc == 3 && std::strcmp(argv[1], "put-back") == 0)
        kept = listKeptLines(argv[2]);
    const DeletionStamp stamp{{{2026, 12, 18}, 10, 0, 0}, "killed-machine"};
    if (killAt > 0 || countFile) {
        setRecordIoFault([&](RecordIoStep) {
            if (++steps == killAt)
                std::raise(SIGKILL);
            return false;
        });
    }

    int exitCode = 1;
    if (argc == 4 && std::strcmp(argv[1], "restore") == 0)
        exitCode = RestoreDataFiles(argv[2], argv[3]) == ZipResult::Ok ? 0 : 2;
    else if (argc == 3 && std::strcmp(argv[1], "rebuild") == 0)
        exitCode = RebuildListFiles(argv[2]).complete() ? 0 : 2;
    else if (argc == 4 && std::strcmp(argv[1], "delete") == 0)
        exitCode = deleteEntryRecord(argv[2], std::atol(argv[3]), [](const EntryRecord&) { return true; }).status ==
                           DeleteStatus::Deleted
                       ? 0
                       : 2;
    else if (argc == 4 && std::strcmp(argv[1], "delete-keep") == 0)
        exitCode = deleteEntryRecord(argv[2], std::atol(argv[3]), [](const EntryRecord&) { return true; }, &stamp)
                               .status == DeleteStatus::Deleted
                       ? 0
                       : 2;
    else if (argc == 3 && std::strcmp(argv[1], "put-back") == 0)
        exitCode = kept.status == FileStatus::Ok && !kept.lines.empty() &&
                           putBackKeptLine(argv[2], kept.lines[0], false).status == PutBackStatus::PutBack
                       ? 0
                       : 2;
    else if (argc == 4 && std::strcmp(argv[1], "mark") == 0)
        exitCode = markEntries(argv[2], grid).status == MarkStatus::Marked ? 0 : 2;
    else if (argc == 5 && std::strcmp(argv[1], "post") == 0) {
        exitCode = 0;
        for (int n = 1; n <= std::atoi(argv[3]) && exitCode == 0; ++n) {
            if (appendRecord(argv[2], test::faultLine(1, n)) != FileStatus::Ok)
                exitCode = 2;
            else
                std::ofstream(argv[4], std::ios::app) << n << "\n" << std::flush;
        }
    }
    if (countFile)
        std::ofstream(countFile) << steps;
    return exitCode;
}
