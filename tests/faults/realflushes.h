#pragma once
// The flushes the process really makes, counted by a test-only wrapper around the system calls
// (realflushes.cpp, linked into the test program ahead of the C library): set beside what the
// record layer announced to the fault seam, they show that every announced flush reaches the
// system, so a flush removed from the code fails the power-cut suite even where the simulated
// disk cannot tell.

namespace horavia::test {

struct RealFlushes {
    long files = 0;   // fsync/fdatasync of a regular file
    long folders = 0; // fsync of a folder
};

RealFlushes realFlushes();

} // namespace horavia::test
