#include "listrebuild.h"

#include <algorithm>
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
// few hundred spellings a million times, so each spelling is resolved to its item once and
// every further line costs one lookup of the field as stored.
class NameCollector {
public:
    // keepNewest: an item takes the spelling and rate of its newest line, not its first.
    explicit NameCollector(bool keepNewest) : m_keepNewest(keepNewest) {}

    // `priced`: the line carries a rate (an invoice line's rate is 0 by definition and is
    // never an employee's rate).
    void add(const std::string& field, std::int64_t line, Currency rate, bool priced = false)
    {
        auto it = m_spellings.find(std::string_view(field));
        if (it == m_spellings.end())
            it = m_spellings.emplace(field, resolve(field)).first;
        Candidate& item = m_items[it->second.item];
        if (!item.name || m_keepNewest) {
            item.name = &it->second.trimmed; // map nodes never move, so the pointer stays good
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
    struct Spelling {
        std::size_t item = 0;
        std::string trimmed;
    };

    Spelling resolve(const std::string& field)
    {
        Spelling s{0, trimSpaces(field)};
        std::string key = upperText(s.trimmed);
        const auto [found, isNew] = m_byKey.try_emplace(key, m_items.size());
        s.item = found->second;
        if (isNew)
            m_items.push_back(Candidate{std::move(key), nullptr, {}, false, 0});
        return s;
    }

    bool m_keepNewest;
    StringMap<Spelling> m_spellings;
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
    empty = total == 0;
    std::int64_t seen = 0;
    const bool whole = file.scan([&](std::int64_t line, const EntryRecord& r) {
        ++seen;
        names.clients.add(r.ClientName, line, {});
        names.categories.add(r.CategoryName, line, {});
        names.jobs.add(r.JobName, line, {});
        names.employees.add(r.EmployeeName, line, r.Rate, !r.isInvoice());
    });
    file.close();
    return whole && seen == total ? FileStatus::Ok : FileStatus::Failed;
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
