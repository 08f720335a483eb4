// Test helper: appends `count` entry lines to a file, one open-append-close each, as a
// posting machine does, retrying whenever the file is in use. Each line names its writer
// and its sequence number so the test can check that none was lost or torn.
//   append_records <file> <writer> <count> [<microseconds to hold the file per line>
//                  [<microseconds to wait between lines> [<microseconds to wait after "in use">
//                  [<microseconds between getting the file and taking its lock>]]]]
// The last stands for a slow network open, and widens the moment in which a replacement
// can take the name from a file this writer has opened but not yet locked.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "records/recordfault.h"
#include "records/recordfile.h"
#include "records/records.h"

using namespace horavia;

int main(int argc, char* argv[])
{
    if (argc < 4)
        return 1;
    const std::filesystem::path file = argv[1];
    const int writer = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const auto hold = std::chrono::microseconds(argc > 4 ? std::atoi(argv[4]) : 0);
    const auto pause = std::chrono::microseconds(argc > 5 ? std::atoi(argv[5]) : 0);
    const auto retryAfter = std::chrono::microseconds(argc > 6 ? std::atoi(argv[6]) : 200);
    const auto slowOpen = std::chrono::microseconds(argc > 7 ? std::atoi(argv[7]) : 0);
    if (slowOpen.count() > 0) {
        setRecordIoFault([slowOpen](RecordIoStep step) {
            if (step == RecordIoStep::Opened)
                std::this_thread::sleep_for(slowOpen);
            return false;
        });
    }
    long retries = 0;
    for (int line = 1; line <= count; ++line) {
        EntryRecord r;
        r.EntryDate = dateToCurrency(Date{2024, 12, 13});
        r.EmployeeNo = static_cast<std::int16_t>(writer);
        r.EmployeeName = "Writer " + std::to_string(writer);
        r.Comment = "line " + std::to_string(line);
        r.Hours = Currency::fromWhole(line);
        r.Charge = Currency::fromWhole(writer * 100000 + line);
        r.JobName = " N/A";
        for (;;) {
            TypedRecordFile<EntryRecord> f;
            const FileStatus status = f.open(file);
            if (status == FileStatus::InUse) {
                ++retries;
                if (retryAfter.count() > 0)
                    std::this_thread::sleep_for(retryAfter);
                else
                    std::this_thread::yield();
                continue;
            }
            if (status != FileStatus::Ok) {
                std::fprintf(stderr, "writer %d: %s\n", writer, f.lastError().c_str());
                return 2;
            }
            // Count, wait, then write: a lock that did not exclude the others would let two
            // writers use the same record number here, and a line would be lost.
            const std::int64_t n = f.count() + 1;
            if (hold.count() > 0)
                std::this_thread::sleep_for(hold);
            if (n < 1 || !f.write(n, r) || !f.close()) {
                std::fprintf(stderr, "writer %d: %s\n", writer, f.lastError().c_str());
                return 3;
            }
            break;
        }
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    std::printf("writer %d: %d lines, %ld retries on in use\n", writer, count, retries);
    return 0;
}
