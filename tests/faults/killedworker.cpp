// Test helper: does the steps of killsteps.h one after another on a data folder until it is
// killed, and writes each step's number to the report file once the step reported success.
//   fault_killed_worker <data folder> <steps> <report file> [mid-rewrite]
// Exits 0 when every step succeeded, 2 at the first that did not. With "mid-rewrite" the last
// step, a rewrite, kills the worker (SIGKILL) once its journal is in place and the file is
// partly changed: just before the file is cut to its new size.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "killsteps.h"
#include "records/recordfault.h"

namespace {

void killMidRewrite()
{
    static bool journalInPlace = false;
    horavia::setRecordIoFault([](horavia::RecordIoStep step) {
        journalInPlace |= step == horavia::RecordIoStep::Apply;
        return false;
    });
    horavia::setRecordIoWatch([](const horavia::RecordIoChange& change) {
        if (journalInPlace && change.kind == horavia::RecordIoChange::Kind::Truncate) {
#ifdef _WIN32
            std::_Exit(137); // nothing is closed or flushed on the way out, as with a kill
#else
            std::raise(SIGKILL);
#endif
        }
        return false;
    });
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "mid-rewrite") == 0))
        return 1;
    const int steps = std::atoi(argv[2]);
    for (int i = 0; i < steps; ++i) {
        if (argc == 5 && i == steps - 1)
            killMidRewrite();
        if (!horavia::test::killStep(argv[1], i))
            return 2;
        std::ofstream(argv[3], std::ios::app) << i << "\n" << std::flush;
    }
    return 0;
}
