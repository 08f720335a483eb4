// Test helper: opens a file exclusively, says "held", and keeps it until its standard input
// closes. Given a second name, it keeps the file until a file of that name appears instead,
// and removes that file once it has let go: the form for a caller that cannot hand it a pipe
// (a Windows test under Wine starting the Linux build's helper). Exit code 2 when the open
// failed, 3 when it was in use. It asks once, without the program's wait for a held file, so
// that it tells at once whether the file is free.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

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
    if (argc > 2) {
        const std::filesystem::path go = argv[2];
        std::error_code ec;
        while (!std::filesystem::exists(go, ec))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        file.close();
        std::filesystem::remove(go, ec);
        return 0;
    }
    char ch;
    while (std::cin.get(ch)) {
    }
    file.close();
    return 0;
}
