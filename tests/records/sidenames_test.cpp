// The side files' names reach the disk before anything depends on them, also when an earlier
// open made the side files and only a later one writes through them (the Reports window opens
// an entry file long before a deletion rewrites it): a power cut would otherwise take the
// journal or the note away with its name and leave a torn record or line behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "records/recordfault.h"
#include "records/recordfile.h"
#include "tempdir.h"

using namespace horavia;

namespace {

// The record layer's changes in order: "folder", or "<kind> <file name>" for writes.
class Changes {
public:
    Changes()
    {
        setRecordIoWatch([this](const RecordIoChange& c) {
            if (c.kind == RecordIoChange::Kind::FolderFlush)
                list.push_back("folder");
            else if (c.kind == RecordIoChange::Kind::Write)
                list.push_back("write " + c.file.filename().string());
            return false;
        });
    }
    ~Changes() { setRecordIoWatch({}); }
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;
    // Whether the folder is flushed before the first write to `file`.
    bool folderBeforeWriteTo(const std::string& file) const
    {
        const auto write = std::find(list.begin(), list.end(), "write " + file);
        return write != list.end() && std::find(list.begin(), write, "folder") != write;
    }
    std::vector<std::string> list;
};

} // namespace

TEST(SideFileNames, AreOnDiskBeforeTheFirstRewriteOrAppendThroughThem)
{
    const std::string record(16, 'r');
    struct Case {
        const char* what;
        std::function<bool(RecordFile&)> change;
    };
    const std::vector<Case> cases{
        {"a rewrite, through the journal", [&](RecordFile& f) { return f.write(1, std::string(16, 'w')); }},
        {"an append, through the note", [&](RecordFile& f) { return f.append(record) > 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.writeFile("time01.hvt", record);
        {
            // The side files made by an open that changes nothing.
            RecordFile f(16);
            ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
            ASSERT_TRUE(f.close());
        }
        {
            Changes changes;
            RecordFile f(16);
            ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
            ASSERT_TRUE(c.change(f)) << f.lastError();
            ASSERT_TRUE(f.close());
            // The file itself changes only once the journal or note it relies on is surely there.
            EXPECT_TRUE(changes.folderBeforeWriteTo("time01.hvt")) << testing::PrintToString(changes.list);
        }
        {
            // Once written through, the names are known to be on disk: no more folder flushes.
            Changes changes;
            RecordFile f(16);
            ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
            ASSERT_TRUE(c.change(f)) << f.lastError();
            ASSERT_TRUE(f.close());
            EXPECT_EQ(std::count(changes.list.begin(), changes.list.end(), "folder"), 0)
                << testing::PrintToString(changes.list);
        }
    }
}
