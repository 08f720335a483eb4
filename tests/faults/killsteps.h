#pragma once
// The work of a process that is killed part-way (killedworker.cpp), one step at a time, so
// that the test can work out in its own process what each step leaves: post, post, mark the
// unmarked lines, delete the first line, rewrite a list file whole as a restore does. Every
// step goes through the same code as the program's.

#include <filesystem>
#include <string>
#include <vector>

#include "faultlines.h"
#include "records/recordfile.h"
#include "reports/marking.h"
#include "reports/reportdelete.h"

namespace horavia::test {

inline const char* const kKillFiles[] = {"time01.hvt", "clients.dat"};

// Does step `i` (from 0) on the data folder; true when it reported success.
inline bool killStep(const std::filesystem::path& folder, int i)
{
    const std::filesystem::path entries = folder / kKillFiles[0];
    std::vector<EntryRecord> lines;
    switch (i % 5) {
    case 0:
    case 1:
        return appendRecord(entries, faultLine(1, i + 1)) == FileStatus::Ok;
    case 2: {
        if (readAllRecords(entries, lines) != FileStatus::Ok)
            return false;
        ReportGrid grid;
        grid.beginReport();
        for (std::size_t n = 0; n < lines.size(); ++n)
            if (lines[n].Marked == 0)
                grid.addEntry(lines[n], static_cast<std::int64_t>(n) + 1);
        return markEntries(entries, grid).status == MarkStatus::Marked;
    }
    case 3: {
        if (readAllRecords(entries, lines) != FileStatus::Ok || lines.empty())
            return false;
        const std::string first = encode(lines.front());
        const DeleteStatus s =
            deleteEntryRecord(entries, 1, [&first](const EntryRecord& r) { return encode(r) == first; }).status;
        return s == DeleteStatus::Deleted || s == DeleteStatus::FileRemoved;
    }
    default: {
        std::string bytes;
        for (int n = 1; n <= (i / 5 % 2 ? 30 : 12); ++n)
            bytes += encode(NameRecord{"Client " + std::to_string(n) + " of step " + std::to_string(i), std::int16_t(n)});
        RecordFile f(NameRecord::kLength);
        if (f.open(folder / kKillFiles[1]) != FileStatus::Ok)
            return false;
        const bool rewritten = f.replaceContents(bytes);
        return f.close() && rewritten;
    }
    }
}

} // namespace horavia::test
