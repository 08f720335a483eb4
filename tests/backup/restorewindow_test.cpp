// A restore refused because another machine holds one of its targets, with a line posted at
// each step of the restore to a target it had to create: a post told "posted" is never
// taken away, whether it came before the restore locked that file, while the restore held
// it (in use, nothing posted) or after it let go.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "backup/backup.h"
#include "faultscope.h"
#include "records/recordfile.h"
#include "tempdir.h"
#include "zipfixture.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(RestoreRefusal, ALinePostedAtAnyStepOfARefusedRestoreSurvives)
{
    test::TempDir root(test::TempDir::quickBase());
    const fs::path data = root / "data";
    const fs::path archive = root / "backup.zip";
    fs::create_directory(data);
    // time02.hvt is new to the folder; time03.hvt, later in the archive, is held elsewhere.
    ASSERT_TRUE(test::writeArchive(archive, {{"time02.hvt", std::string(32, 'r')}, {"time03.hvt", "entries v2"}}));

    int postedInside = 0, inUseInside = 0;
    for (long postAt = 1;; ++postAt) {
        fs::remove(data / "time02.hvt");
        std::ofstream(data / "time03.hvt", std::ios::binary | std::ios::trunc) << "held elsewhere";
        RecordFile other(1);
        ASSERT_EQ(other.open(data / "time03.hvt"), FileStatus::Ok);

        std::string posted; // every line the poster was told is posted, in order
        long steps = 0;
        bool inside = false;
        bool tried = false;
        const auto post = [&](const NameRecord& line) {
            const FileStatus s = appendRecord(data / "time02.hvt", line);
            if (s == FileStatus::Ok)
                posted += encode(line);
            return s;
        };
        {
            test::FaultScope seam([&](RecordIoStep) -> bool {
                if (!inside && ++steps == postAt) {
                    inside = tried = true;
                    const FileStatus s = post(NameRecord{"Posted inside", std::int16_t(postAt)});
                    EXPECT_TRUE(s == FileStatus::Ok || s == FileStatus::InUse) << "step " << postAt;
                    (s == FileStatus::Ok ? postedInside : inUseInside) += 1;
                    inside = false;
                }
                return false;
            });
            ASSERT_EQ(RestoreDataFiles(archive, data), ZipResult::InUse) << "step " << postAt;
        }
        if (!tried)
            break;
        ASSERT_EQ(post(NameRecord{"Posted after", std::int16_t(postAt)}), FileStatus::Ok);
        ASSERT_TRUE(other.close());
        EXPECT_EQ(readBytes(data / "time02.hvt"), posted) << "a post inside step " << postAt;
        EXPECT_EQ(readBytes(data / "time03.hvt"), "held elsewhere");
    }
    std::printf("refused restore: a post at each of its steps: %d went in, %d were told the file is in use; "
                "every posted line kept\n",
                postedInside, inUseInside);
#ifdef _WIN32
    // There the open itself holds the file, so the restore's window starts at its first step.
    EXPECT_EQ(postedInside, 0);
#else
    EXPECT_GT(postedInside, 0);
#endif
    EXPECT_GT(inUseInside, 0);
}
