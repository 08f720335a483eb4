// Test helper: runs one whole-file operation on a data folder, to be killed part-way.
//   fault_crash_child [kill-at <n> | count-steps <file>] restore <archive> <data folder>
//   fault_crash_child [kill-at <n> | count-steps <file>] rebuild <data folder>
// "kill-at n" kills the process (SIGKILL) just before its n-th record-file system step (open,
// read, write, flush, rename, close); "count-steps" writes how many steps a whole run takes.
// Exits 0 when the operation finished and reported success.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "backup/backup.h"
#include "mainwin/listrebuild.h"
#include "records/recordfault.h"

using namespace horavia;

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
    if (countFile)
        std::ofstream(countFile) << steps;
    return exitCode;
}
