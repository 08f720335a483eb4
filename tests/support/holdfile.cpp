// Test helper: opens a file exclusively, says "held", and keeps it until its
// standard input closes. Exit code 2 when the open failed, 3 when it was in use. It asks
// once, without the program's wait for a held file, so that it tells at once whether the
// file is free.
#include <cstdio>
#include <iostream>

#include "records/recordfile.h"

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 1;
    horavia::setOpenWait(std::chrono::milliseconds(0));
    horavia::RecordFile file(1);
    const auto status = file.open(argv[1]);
    if (status != horavia::FileStatus::Ok) {
        std::fputs(status == horavia::FileStatus::InUse ? "busy" : "fail", stdout);
        std::fflush(stdout);
        return status == horavia::FileStatus::InUse ? 3 : 2;
    }
    std::fputs("held", stdout);
    std::fflush(stdout);
    char ch;
    while (std::cin.get(ch)) {
    }
    file.close();
    return 0;
}
