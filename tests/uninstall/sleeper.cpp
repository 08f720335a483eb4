// A small program the Windows tests start: "sleep <ms>" waits, "write <file>" leaves a mark, "hold <file>"
// keeps a file open, shared with no one, until the program ends.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "sleep") == 0) {
            Sleep(static_cast<DWORD>(std::atoi(argv[i + 1])));
        } else if (std::strcmp(argv[i], "hold") == 0) {
            CreateFileA(argv[i + 1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        } else if (std::strcmp(argv[i], "write") == 0) {
            char folder[MAX_PATH];
            GetCurrentDirectoryA(MAX_PATH, folder);
            if (FILE* file = std::fopen(argv[i + 1], "wb")) {
                std::fputs(folder, file);
                std::fclose(file);
            }
        }
    }
    return 0;
}
