// Test helper: deletes the first line of an entry file again and again, as repeated
// deletions from the Reports window would, until two lines are left or it is killed.
//   delete_first <file>
#include <chrono>
#include <cstdio>
#include <thread>

#include "reports/reportdelete.h"

using namespace horavia;

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 1;
    const std::filesystem::path file = argv[1];
    long deleted = 0;
    while (std::filesystem::file_size(file) > 2 * EntryRecord::kLength) {
        const DeleteResult result = deleteEntryRecord(file, 1, [](const EntryRecord&) { return true; });
        if (result.status == DeleteStatus::InUse) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if (result.status != DeleteStatus::Deleted) {
            std::fprintf(stderr, "delete: %s\n", result.error.c_str());
            return 2;
        }
        ++deleted;
    }
    std::printf("%ld deleted\n", deleted);
    return 0;
}
