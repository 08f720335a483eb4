#include "listrebuild.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "records/records.h"
#include "records/text.h"

namespace horavia {
namespace {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <typename Value> using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

// Two names stand for the same list item when they agree trimmed and upper-cased.
std::string nameKey(std::string_view name)
{
    return upperText(trimSpaces(name));
}

// One item a list is to hold, with the line its spelling (and rate) comes from.
struct Candidate {
    std::string key;
    const std::string* name = nullptr; // trimmed, as it will be stored
    Currency rate;         // from the newest (or first) line that is not an invoice; 0 when none is
    bool priced = false;
    std::int64_t line = 0;
};

// The distinct names of one entry field, gathered line by line. An entry file repeats a
// few hundred spellings a million times, so each spelling (the field's stored bytes) is
// decoded and resolved to its item once, and every further line costs one lookup of the
// stored bytes.
class NameCollector {
public:
    // keepNewest: an item takes the spelling and rate of its newest line, not its first.
    explicit NameCollector(bool keepNewest) : m_keepNewest(keepNewest) {}

    // `priced`: the line carries a rate (an invoice line's rate is 0 by definition and is
    // never an employee's rate).
    void add(const char* stored, std::int64_t line, Currency rate, bool priced = false)
    {
        Spelling& spelling = spellingOf(stored);
        Candidate& item = m_items[spelling.item];
        if (!item.name || m_keepNewest) {
            item.name = &spelling.trimmed; // a deque never moves its elements
            item.line = line;
        }
        if (priced && (m_keepNewest || !item.priced)) {
            item.rate = rate;
            item.priced = true;
        }
    }

    // The items in the order the line-by-line rebuild appends them: by first line, or
    // newest line first.
    std::vector<Candidate> items() const
    {
        std::vector<Candidate> out = m_items;
        if (m_keepNewest)
            std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.line > b.line; });
        return out;
    }

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    struct Spelling {
        StoredName stored;
        std::size_t item = 0;
        std::string trimmed;
    };

    Spelling& spellingOf(const char* bytes)
    {
        const StoredName stored(bytes);
        if (m_last != kNone && m_spellings[m_last].stored == stored)
            return m_spellings[m_last];
        if (2 * (m_spellings.size() + 1) > m_table.size())
            grow();
        const std::size_t mask = m_table.size() - 1;
        std::size_t at = stored.hash() & mask;
        for (; m_table[at] != kNone; at = (at + 1) & mask)
            if (m_spellings[m_table[at]].stored == stored)
                return m_spellings[m_last = m_table[at]];
        m_table[at] = m_last = static_cast<std::uint32_t>(m_spellings.size());
        std::string trimmed = trimSpaces(decodeTextField(std::string_view(bytes, kNameWidth)));
        std::string key = upperText(trimmed);
        const auto [found, isNew] = m_byKey.try_emplace(key, m_items.size());
        if (isNew)
            m_items.push_back(Candidate{std::move(key), nullptr, {}, false, 0});
        m_spellings.push_back(Spelling{stored, found->second, std::move(trimmed)});
        return m_spellings.back();
    }
    void grow()
    {
        m_table.assign(m_table.empty() ? 1024 : 2 * m_table.size(), kNone);
        const std::size_t mask = m_table.size() - 1;
        for (std::uint32_t i = 0; i < m_spellings.size(); ++i) {
            std::size_t at = m_spellings[i].stored.hash() & mask;
            while (m_table[at] != kNone)
                at = (at + 1) & mask;
            m_table[at] = i;
        }
    }

    bool m_keepNewest;
    std::deque<Spelling> m_spellings;
    std::vector<std::uint32_t> m_table; // open addressing into m_spellings
    std::uint32_t m_last = kNone;       // neighbouring lines often repeat a name
    StringMap<std::size_t> m_byKey;
    std::vector<Candidate> m_items;
};

struct Collectors {
    NameCollector clients{false};
    NameCollector categories{false};
    NameCollector jobs{false};
    NameCollector employees{true};
};

// One read of the entry file. Empty sets `empty`; a read that stops early is a failure,
// never a shorter file.
FileStatus collectNames(const std::filesystem::path& entryFile, Collectors& names, bool& empty)
{
    TypedRecordFile<EntryRecord> file;
    if (const FileStatus s = file.open(entryFile); s != FileStatus::Ok)
        return s;
    const std::int64_t total = file.count();
    if (total < 0)
        return FileStatus::Failed;
    empty = total == 0;
    // The stored bytes a block at a time: only the four names, the rate and the comment
    // are looked at.
    namespace at = entryoffset;
    constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;
    std::string block;
    for (std::int64_t first = 1; first <= total; first += kBlock) {
        const std::int64_t want = std::min(kBlock, total - first + 1);
        if (file.raw().readRange(first, want, block) != want)
            return FileStatus::Failed;
        for (std::int64_t i = 0; i < want; ++i) {
            const char* e = block.data() + static_cast<std::size_t>(i) * EntryRecord::kLength;
            const std::int64_t line = first + i;
            names.clients.add(e + at::ClientName, line, {});
            names.categories.add(e + at::CategoryName, line, {});
            names.jobs.add(e + at::JobName, line, {});
            names.employees.add(e + at::EmployeeName, line, Currency::fromRaw(storedInt64(e + at::Rate)),
                                !storedIsInvoice(e + at::Comment));
        }
    }
    file.close();
    return FileStatus::Ok;
}

// Appends to one list file the items it lacks, holding the file from the first read to
// the last write.
template <typename Record, typename MakeRecord>
ListRebuild extendList(const std::filesystem::path& folder, RebuildList list, const std::string& fileName,
                       const std::vector<Candidate>& items, MakeRecord make)
{
    ListRebuild result{list, fileName, FileStatus::Ok, 0};
    TypedRecordFile<Record> file;
    result.status = file.open(folder / fileName);
    if (result.status != FileStatus::Ok)
        return result;
    std::unordered_set<std::string> present;
    std::int64_t seen = 0;
    const bool whole = file.scan([&](std::int64_t, const Record& r) {
        ++seen;
        present.insert(nameKey(r.Name));
    });
    if (!whole || seen != file.count()) {
        result.status = FileStatus::Failed;
        return result;
    }
    // Every missing name in one change through the journal: a list gains all of them or,
    // after a failure or a crash, none (the next rebuild adds them), and the file is flushed
    // a few times instead of once per name.
    const std::int64_t count = file.count();
    if (count < 0) {
        result.status = FileStatus::Failed;
        return result;
    }
    std::string added;
    std::int64_t adding = 0;
    for (const Candidate& item : items) {
        if (present.contains(item.key))
            continue;
        ++adding;
        added += encode(make(item, static_cast<std::int16_t>(count + adding)));
    }
    if (adding > 0) {
        const std::int64_t end = count * static_cast<std::int64_t>(Record::kLength);
        if (!file.raw().rewrite({RecordPatch{end, added}}, end + static_cast<std::int64_t>(added.size()))) {
            result.status = FileStatus::Failed;
            return result;
        }
        result.added = adding;
    }
    // A write error a network share reports only at close fails the list too.
    if (!file.close())
        result.status = FileStatus::Failed;
    return result;
}

} // namespace

bool RebuildOutcome::complete() const
{
    if (entryFile != FileStatus::Ok || entryFileEmpty || lists.size() != rebuildListFiles().size())
        return false;
    return std::all_of(lists.begin(), lists.end(), [](const ListRebuild& l) { return l.status == FileStatus::Ok; });
}

bool RebuildOutcome::anyListRebuilt() const
{
    return std::any_of(lists.begin(), lists.end(),
                       [](const ListRebuild& l) { return l.status == FileStatus::Ok || l.added > 0; });
}

const std::vector<std::pair<RebuildList, std::string>>& rebuildListFiles()
{
    static const std::vector<std::pair<RebuildList, std::string>> files = {
        {RebuildList::Clients, "clients.dat"},
        {RebuildList::Categories, "category.dat"},
        {RebuildList::Jobs, "jobnames.dat"},
        {RebuildList::Employees, "employ.dat"},
    };
    return files;
}

RebuildOutcome RebuildListFiles(const std::filesystem::path& dataFolder)
{
    RebuildOutcome outcome;
    Collectors names;
    outcome.entryFile = collectNames(dataFolder / kRebuildEntryFile, names, outcome.entryFileEmpty);
    if (outcome.entryFile != FileStatus::Ok || outcome.entryFileEmpty)
        return outcome;

    const auto makeName = [](const Candidate& c, std::int16_t n) { return NameRecord{*c.name, n}; };
    const auto makeEmployee = [](const Candidate& c, std::int16_t n) { return EmployeeRecord{*c.name, c.rate, n}; };
    for (const auto& [list, file] : rebuildListFiles()) {
        switch (list) {
        case RebuildList::Clients:
            outcome.lists.push_back(extendList<NameRecord>(dataFolder, list, file, names.clients.items(), makeName));
            break;
        case RebuildList::Categories:
            outcome.lists.push_back(extendList<NameRecord>(dataFolder, list, file, names.categories.items(), makeName));
            break;
        case RebuildList::Jobs:
            outcome.lists.push_back(extendList<NameRecord>(dataFolder, list, file, names.jobs.items(), makeName));
            break;
        case RebuildList::Employees:
            outcome.lists.push_back(
                extendList<EmployeeRecord>(dataFolder, list, file, names.employees.items(), makeEmployee));
            break;
        }
    }
    return outcome;
}

} // namespace horavia
