// Damaged and hostile archives through the restore: names that differ only in letter case,
// a member declaring a huge size, names climbing out of the data folder. Each gives a clear
// result quickly, writes nothing outside the data folder, and loses nothing there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "backup/backup.h"
#include "backup/zipfixture.h"
#include "faultlines.h"
#include "sidefiles.h"
#include "tempdir.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

std::string lines(int writer, int count)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += encode(test::faultLine(writer, i));
    return bytes;
}

// Every name in the folder, with the size and a digest of its bytes (folders as "folder").
std::map<std::string, std::string> contents(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (test::isSideFile(entry.path())) // the store's own, beside each file it opened
            continue;
        std::string& summary = out[entry.path().filename().string()];
        if (entry.is_directory()) {
            summary = "folder";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        summary = std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return out;
}

std::string summary(const std::string& bytes)
{
    return std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes));
}

// Sets the uncompressed size of every member, in its local header and in the directory.
void declareSize(const fs::path& archive, std::uint32_t size)
{
    std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (std::size_t at = 0; (at = bytes.find("PK", at)) != std::string::npos; at += 2) {
        if (bytes.compare(at, 4, "PK\x03\x04") == 0)
            std::memcpy(bytes.data() + at + 22, &size, 4);
        else if (bytes.compare(at, 4, "PK\x01\x02") == 0)
            std::memcpy(bytes.data() + at + 24, &size, 4);
    }
    f.seekp(0);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(DamagedArchives, namesDifferingOnlyInCaseRestoreOneFileUnderTheNameAlreadyThere)
{
    test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    dir.writeFile("data/time01.hvt", lines(1, 3));
    const fs::path archive = dir / "case.zip";
    ASSERT_TRUE(test::writeArchive(archive, {{"time01.hvt", lines(2, 4)}, {"TIME01.HVT", lines(3, 5)},
                                             {"Clients.dat", lines(4, 1).substr(0, 64)},
                                             {"CLIENTS.DAT", lines(5, 1).substr(0, 96)}}));

    EXPECT_EQ(RestoreDataFiles(archive, data), ZipResult::Ok);
    // As a Windows machine unpacking member by member would: one file each, the later member
    // wins, and a file already in the folder keeps its spelling.
    const auto now = contents(data);
    EXPECT_EQ(now.size(), 2u);
    EXPECT_EQ(now.at("time01.hvt"), summary(lines(3, 5)));
    EXPECT_EQ(now.at("CLIENTS.DAT"), summary(lines(5, 1).substr(0, 96)));
}

TEST(DamagedArchives, aHugeDeclaredSizeIsRefusedQuicklyAndReplacesNothing)
{
    test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    dir.writeFile("data/time01.hvt", lines(1, 3));
    dir.writeFile("data/employ.dat", "old list");
    const auto before = contents(data);

    const fs::path archive = dir / "huge.zip";
    ASSERT_TRUE(test::writeArchive(archive, {{"employ.dat", std::string(40, 'e')}, {"time01.hvt", lines(2, 50)}}));
    declareSize(archive, 0xFFFFFFF0u);

    const auto start = std::chrono::steady_clock::now();
    const ZipResult result = RestoreDataFiles(archive, data);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(result == ZipResult::DamagedMember || result == ZipResult::NotAnArchive) << code(result);
    EXPECT_EQ(contents(data), before); // no scratch file either
}

TEST(DamagedArchives, namesClimbingOutOfTheDataFolderLandInsideIt)
{
    test::TempDir dir;
    const fs::path data = dir / "inner" / "data";
    fs::create_directories(data);
    const fs::path archive = dir / "climb.zip";
    ASSERT_TRUE(test::writeArchive(archive, {{"../../escaped.dat", "a"}, {"..\\..\\escaped2.hvt", "b"},
                                             {"C:\\Windows\\win.dat", "c"}, {"/tmp/abs.hvt", "d"},
                                             {"sub/../..", "e"}}));

    EXPECT_EQ(RestoreDataFiles(archive, data), ZipResult::Ok);
    EXPECT_EQ(contents(data), (std::map<std::string, std::string>{{"abs.hvt", summary("d")},
                                                                  {"escaped.dat", summary("a")},
                                                                  {"escaped2.hvt", summary("b")},
                                                                  {"win.dat", summary("c")}}));
    EXPECT_EQ(contents(dir / "inner").size(), 1u);
    EXPECT_EQ(contents(dir.path()).size(), 2u); // inner and the archive
}
