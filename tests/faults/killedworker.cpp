// Test helper: does the steps of killsteps.h one after another on a data folder until it is
// killed, and writes each step's number to the report file once the step reported success.
//   fault_killed_worker <data folder> <steps> <report file>
// Exits 0 when every step succeeded, 2 at the first that did not.
#include <cstdlib>
#include <fstream>

#include "killsteps.h"

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 1;
    const int steps = std::atoi(argv[2]);
    for (int i = 0; i < steps; ++i) {
        if (!horavia::test::killStep(argv[1], i))
            return 2;
        std::ofstream(argv[3], std::ios::app) << i << "\n" << std::flush;
    }
    return 0;
}
