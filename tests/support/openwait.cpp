// Compiled into every test program that links the test support: the tests written for a
// file that is held expect "in use" without the program's full wait, which would add seconds
// to each of them. Two short pauses still take the waiting path every time. The tests of the
// wait itself set the wait they need.
#include <chrono>

#include "records/recordfile.h"

namespace {

const bool g_shortWait = (horavia::setOpenWait(std::chrono::milliseconds(30)), true);

} // namespace
