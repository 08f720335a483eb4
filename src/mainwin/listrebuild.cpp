#include "listrebuild.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "records/readahead.h"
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
// decoded and resolved to its item once. A line carries its item's number beside the name,
// so the spelling last met with that number is compared first, byte for byte; only a
// different spelling costs a lookup in the table of all spellings.
class NameCollector {
public:
    // keepNewest: an item takes the spelling and rate of its newest line, not its first.
    explicit NameCollector(bool keepNewest) : m_keepNewest(keepNewest), m_byNumber(kNumberSets) {}

    // `priced`: the line carries a rate (an invoice line's rate is 0 by definition and is
    // never an employee's rate); only the newest rate is kept. Lines come in rising order.
    void add(const char* stored, std::int16_t number, std::int64_t line, Currency rate, bool priced = false)
    {
        const StoredName name(stored);
        NumberSet& set = m_byNumber[static_cast<std::uint16_t>(number) % kNumberSets];
        const StoredSlot& first = set.slots[0];
        const std::uint32_t id =
            first.spelling != kNone && first.stored == name ? first.spelling : otherSpelling(set, name, stored, line);
        if (!m_keepNewest)
            return; // the item took its first spelling when that spelling was first met
        Spelling& spelling = m_spellings[id];
        spelling.newest = line;
        if (priced) {
            spelling.pricedLine = line;
            spelling.rate = rate;
        }
    }

    // The items in the order the line-by-line rebuild appends them: by first line, or
    // newest line first.
    std::vector<Candidate> items() const
    {
        std::vector<Candidate> out = m_items;
        if (!m_keepNewest)
            return out;
        // Each item's newest spelling and newest rate, from its spellings' newest lines.
        std::vector<std::int64_t> pricedLine(out.size(), 0);
        for (const Spelling& spelling : m_spellings) {
            Candidate& item = out[spelling.item];
            if (spelling.newest > item.line) {
                item.line = spelling.newest;
                item.name = &spelling.trimmed;
            }
            if (spelling.pricedLine > pricedLine[spelling.item]) {
                pricedLine[spelling.item] = spelling.pricedLine;
                item.rate = spelling.rate;
                item.priced = true;
            }
        }
        std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.line > b.line; });
        return out;
    }

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    static constexpr char kBlank[kNameWidth] = {};
    // A spelling and the spelling's place in m_spellings.
    struct StoredSlot {
        StoredName stored{kBlank};
        std::uint32_t spelling = kNone;
    };
    // The last few spellings met with one item number (an item is often spelled a few ways).
    static constexpr std::size_t kNumberSets = 1024;
    static constexpr std::size_t kWays = 4;
    struct NumberSet {
        std::array<StoredSlot, kWays> slots; // most recently met first
    };
    struct Spelling {
        std::size_t item = 0;
        std::string trimmed;
        std::int64_t newest = 0;     // the newest line with this spelling
        std::int64_t pricedLine = 0; // the newest such line with a rate, and its rate
        Currency rate;
    };

    // A spelling other than the one last met with the number: the set's others, then the
    // table of all; the spelling then comes first in the set.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    std::uint32_t otherSpelling(NumberSet& set, const StoredName& name, const char* stored, std::int64_t line)
    {
        std::size_t way = 1;
        while (way < kWays && !(set.slots[way].spelling != kNone && set.slots[way].stored == name))
            ++way;
        const StoredSlot found = way < kWays ? set.slots[way] : StoredSlot{name, spellingOf(name, stored, line)};
        // Most recent first, the oldest dropped.
        for (std::size_t w = std::min(way, kWays - 1); w > 0; --w)
            set.slots[w] = set.slots[w - 1];
        set.slots[0] = found;
        return found.spelling;
    }

    std::uint32_t spellingOf(const StoredName& stored, const char* bytes, std::int64_t line)
    {
        if (2 * (m_spellings.size() + 1) > m_table.size())
            grow();
        const std::size_t mask = m_table.size() - 1;
        std::size_t at = stored.hash() & mask;
        for (; m_table[at].spelling != kNone; at = (at + 1) & mask)
            if (m_table[at].stored == stored)
                return m_table[at].spelling;
        const auto id = static_cast<std::uint32_t>(m_spellings.size());
        m_table[at] = StoredSlot{stored, id};
        std::string trimmed = trimSpaces(decodeTextField(std::string_view(bytes, kNameWidth)));
        std::string key = upperText(trimmed);
        const auto [found, isNew] = m_byKey.try_emplace(key, m_items.size());
        m_spellings.push_back(Spelling{found->second, std::move(trimmed), line, 0, {}});
        if (isNew) // a deque never moves its elements
            m_items.push_back(Candidate{std::move(key), &m_spellings.back().trimmed, {}, false, line});
        return id;
    }
    void grow()
    {
        std::vector<StoredSlot> old = std::move(m_table);
        m_table.assign(old.empty() ? 1024 : 2 * old.size(), StoredSlot{});
        const std::size_t mask = m_table.size() - 1;
        for (const StoredSlot& slot : old) {
            if (slot.spelling == kNone)
                continue;
            std::size_t at = slot.stored.hash() & mask;
            while (m_table[at].spelling != kNone)
                at = (at + 1) & mask;
            m_table[at] = slot;
        }
    }

    bool m_keepNewest;
    std::deque<Spelling> m_spellings;
    std::vector<NumberSet> m_byNumber; // by the item number the line carries
    std::vector<StoredSlot> m_table;    // every spelling, open addressing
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
FileStatus collectNames(const std::filesystem::path& entryFile, Collectors& names, bool& empty, std::string& error)
{
    TypedRecordFile<EntryRecord> file;
    if (const FileStatus s = file.open(entryFile); s != FileStatus::Ok) {
        error = file.lastError();
        return s;
    }
    const std::int64_t total = file.count();
    if (total < 0) {
        error = file.lastError();
        return FileStatus::Failed;
    }
    empty = total == 0;
    // The stored bytes a block at a time, read a block ahead: only the four names, the rate
    // and the comment are looked at, which costs about what the read does.
    namespace at = entryoffset;
    std::int64_t line = 0;
    {
        BlockReadAhead blocks(file.raw(), total, kReadAheadRecords);
        std::string_view block;
        while (blocks.next(block)) {
            for (std::size_t off = 0; off < block.size(); off += EntryRecord::kLength) {
                const char* e = block.data() + off;
                ++line;
                names.clients.add(e + at::ClientName, storedInt16(e + at::ClientNo), line, {});
                names.categories.add(e + at::CategoryName, storedInt16(e + at::CategoryNo), line, {});
                names.jobs.add(e + at::JobName, storedInt16(e + at::JobNo), line, {});
                names.employees.add(e + at::EmployeeName, storedInt16(e + at::EmployeeNo), line,
                                    Currency::fromRaw(storedInt64(e + at::Rate)), !storedIsInvoice(e + at::Comment));
            }
        }
        if (blocks.failed()) {
            error = file.lastError();
            return FileStatus::Failed; // a read that stops early too: never a shorter file
        }
    }
    file.close();
    return FileStatus::Ok;
}

// The records one held list file lacks, numbered on from its own: false when the file could
// not be read whole.
template <typename Record, typename MakeRecord>
bool missingRecords(const TypedRecordFile<Record>& file, const std::vector<Candidate>& items, MakeRecord make,
                    std::string& added, std::int64_t& adding)
{
    std::unordered_set<std::string> present;
    std::int64_t seen = 0;
    const bool whole = file.scan([&](std::int64_t, const Record& r) {
        ++seen;
        present.insert(nameKey(r.Name));
    });
    if (!whole || seen != file.count())
        return false;
    // Every missing name in one append: written and flushed, or after a failure cut back to
    // the old size, so a list gains all of them or none (the next rebuild adds them), and
    // the file is flushed once instead of once per name.
    const std::int64_t count = file.count();
    if (count < 0)
        return false;
    for (const Candidate& item : items) {
        if (present.contains(item.key))
            continue;
        ++adding;
        added += encode(make(item, static_cast<std::int16_t>(count + adding)));
    }
    return true;
}

// Lines posted without a job carry " N/A", which the job chooser adds by itself: as a
// list item it would show twice.
std::vector<Candidate> withoutNoJob(std::vector<Candidate> items)
{
    std::erase_if(items, [](const Candidate& c) { return c.key == "N/A"; });
    return items;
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
    outcome.entryFile = collectNames(dataFolder / kRebuildEntryFile, names, outcome.entryFileEmpty,
                                     outcome.entryFileError);
    if (outcome.entryFile != FileStatus::Ok || outcome.entryFileEmpty)
        return outcome;

    const auto makeName = [](const Candidate& c, std::int16_t n) { return NameRecord{*c.name, n}; };
    const auto makeEmployee = [](const Candidate& c, std::int16_t n) { return EmployeeRecord{*c.name, c.rate, n}; };
    TypedRecordFile<NameRecord> clients, categories, jobs;
    TypedRecordFile<EmployeeRecord> employees;
    const auto fileOf = [&](RebuildList list) -> RecordFile& {
        switch (list) {
        case RebuildList::Clients:
            return clients.raw();
        case RebuildList::Categories:
            return categories.raw();
        case RebuildList::Jobs:
            return jobs.raw();
        case RebuildList::Employees:
            break;
        }
        return employees.raw();
    };
    // The four lists are held together from the first read to the last write, so that their
    // flushes are gathered (see RecordFile::extendEach); each list still gains all of its
    // missing names in one append or none, and fails on its own. A list another machine
    // holds is waited for as an open waits, and taken with any others still held.
    std::vector<std::size_t> pending;
    for (const auto& [list, file] : rebuildListFiles()) {
        pending.push_back(outcome.lists.size());
        outcome.lists.push_back(ListRebuild{list, file, FileStatus::Ok, 0, {}});
    }
    std::vector<std::int64_t> adding(outcome.lists.size(), 0);
    const auto decide = [&](std::size_t i) -> std::optional<std::string> {
        std::string added;
        adding[i] = 0;
        bool whole = false;
        switch (outcome.lists[i].list) {
        case RebuildList::Clients:
            whole = missingRecords(clients, names.clients.items(), makeName, added, adding[i]);
            break;
        case RebuildList::Categories:
            whole = missingRecords(categories, names.categories.items(), makeName, added, adding[i]);
            break;
        case RebuildList::Jobs:
            whole = missingRecords(jobs, withoutNoJob(names.jobs.items()), makeName, added, adding[i]);
            break;
        case RebuildList::Employees:
            whole = missingRecords(employees, names.employees.items(), makeEmployee, added, adding[i]);
            break;
        }
        if (!whole)
            return std::nullopt;
        return added;
    };
    retryWhileInUse([&] {
        std::vector<RecordFile::Extension> held;
        for (const std::size_t i : pending)
            held.push_back({&fileOf(outcome.lists[i].list), dataFolder / outcome.lists[i].file});
        RecordFile::extendEach(held, [&](std::size_t k) { return decide(pending[k]); });
        std::vector<std::size_t> stillHeld;
        for (std::size_t k = 0; k < held.size(); ++k) {
            ListRebuild& list = outcome.lists[pending[k]];
            list.status = held[k].status;
            list.added = held[k].first > 0 ? adding[pending[k]] : 0;
            if (list.status == FileStatus::Failed)
                list.error = fileOf(list.list).lastError();
            if (list.status == FileStatus::InUse)
                stillHeld.push_back(pending[k]);
        }
        pending = std::move(stillHeld);
        return pending.empty() ? FileStatus::Ok : FileStatus::InUse;
    });
    return outcome;
}

} // namespace horavia
