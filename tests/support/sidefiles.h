#pragma once
// Looking at a record file's side files (see records/recordjournal.h) from a test: they stay
// beside their file, so what matters is what they hold.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "records/recordjournal.h"

namespace horavia::test {

inline std::string sideBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Something the next open would redo: a committed header, or an earlier version's journal.
inline bool journalCommitted(const std::filesystem::path& p)
{
    const std::string bytes = sideBytes(p);
    JournalHeader header;
    const JournalStart start = decodeJournalHeader(bytes.substr(0, kJournalHeaderSize), header);
    return start == JournalStart::EarlierVersion || (start == JournalStart::Header && header.committed);
}

// The change the journal's header covers (committed or retired); empty when there is no header.
inline std::string journalBody(const std::filesystem::path& p)
{
    const std::string bytes = sideBytes(p);
    JournalHeader header;
    if (decodeJournalHeader(bytes.substr(0, kJournalHeaderSize), header) != JournalStart::Header ||
        bytes.size() < static_cast<std::size_t>(kJournalBodyAt + header.bodyLength))
        return {};
    return bytes.substr(static_cast<std::size_t>(kJournalBodyAt), static_cast<std::size_t>(header.bodyLength));
}

// An earlier version's append note ("HVA1"): no identity, generation or context.
inline std::string earlierNote(std::int64_t before, const std::string& line)
{
    std::string out("HVA1");
    for (const std::uint64_t v : {static_cast<std::uint64_t>(before), std::uint64_t(line.size()), checksumOf(line)})
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    const std::uint64_t sum = checksumOf(out);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
    return out;
}

// The journal and the append note, which stay beside every file once it has been opened.
inline bool isSideFile(const std::filesystem::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".hvj" || ext == ".hva";
}

} // namespace horavia::test
