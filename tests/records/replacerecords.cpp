// Test helper: replaces a record file's whole contents again and again through
// RecordFile::replaceContents, retrying whenever the file is in use.
//   replace_records same <file> <record length> <at least this many> <stop file>
//       reads the file under its lock and puts the same records back, until it has done
//       the count and the stop file exists; any line appended to a replaced file is lost.
//   replace_records flip <file> <contents A> <contents B>
//       puts A, then B, then A ... in place until killed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "records/recordfile.h"

using namespace horavia;

namespace {

// Opens, retrying while another process holds the file; false on any other failure.
bool openHeld(RecordFile& f, const std::filesystem::path& file)
{
    for (;;) {
        const FileStatus status = f.open(file);
        if (status == FileStatus::Ok)
            return true;
        if (status != FileStatus::InUse) {
            std::fprintf(stderr, "replace: %s\n", f.lastError().c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

int putSameBack(const std::filesystem::path& file, std::size_t length, long atLeast, const std::filesystem::path& stop)
{
    long done = 0;
    while (done < atLeast || !std::filesystem::exists(stop)) {
        RecordFile f(length);
        if (!openHeld(f, file))
            return 2;
        std::string all;
        const std::int64_t total = f.count();
        if (total < 0 || (total > 0 && f.readRange(1, total, all) != total)) {
            std::fprintf(stderr, "replace: read: %s\n", f.lastError().c_str());
            return 3;
        }
        // Held a while, as a deletion holds it to check its line, so posting processes
        // queue up at the lock and meet the swap.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!f.replaceContents(all) || !f.close()) {
            std::fprintf(stderr, "replace: %s\n", f.lastError().c_str());
            return 4;
        }
        ++done;
        // Give the posting processes a moment at the file between replacements.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    std::printf("%ld replacements\n", done);
    return 0;
}

int flip(const std::filesystem::path& file, const std::string& a, const std::string& b)
{
    for (long round = 0;; ++round) {
        RecordFile f(1);
        if (!openHeld(f, file))
            return 2;
        if (!f.replaceContents(round % 2 == 0 ? b : a) || !f.close()) {
            std::fprintf(stderr, "replace: %s\n", f.lastError().c_str());
            return 4;
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "same" && argc == 6)
        return putSameBack(argv[2], static_cast<std::size_t>(std::atol(argv[3])), std::atol(argv[4]), argv[5]);
    if (mode == "flip" && argc == 5)
        return flip(argv[2], argv[3], argv[4]);
    return 1;
}
