#include "listlogic.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "records/collation.h"
#include "records/itemtext.h"
#include "records/numbers.h"
#include "records/text.h"

namespace horavia::lists {
namespace {

bool isBlank(std::string_view text)
{
    return trimSpaces(text).empty();
}

// The whole stored field as the edit box shows it: 30 characters, padding kept.
std::string paddedName(std::string_view name)
{
    std::string out = leftChars(name, kNameWidth);
    const std::size_t length = textLength(out);
    if (length < kNameWidth)
        out.append(kNameWidth - length, ' ');
    return out;
}

// A name the list file cannot hold as typed: refused rather than stored with "?".
std::optional<SaveResult> refusedName(std::string_view name, bool adding)
{
    if (unstorableCharacters(name).empty())
        return std::nullopt;
    return SaveResult::refused(unstorableTextMessage(name),
                               adding ? SaveResult::Box::NewName : SaveResult::Box::EditedName);
}

// The system's words for a failure, or a plain one when it gave none (a record cut short).
std::string reasonOf(const std::string& error)
{
    return error.empty() ? std::string("the file is damaged or cut short") : error;
}

template <typename Record> SaveResult failed(const TypedRecordFile<Record>& f)
{
    SaveResult r(SaveResult::Outcome::Failed);
    r.error = reasonOf(f.lastError());
    return r;
}

template <typename Record> FileStatus readList(const std::filesystem::path& file, std::vector<Record>& out,
                                               std::string& error)
{
    TypedRecordFile<Record> f;
    FileStatus s = f.open(file);
    if (s == FileStatus::Ok && !(f.readAll(out) && f.close()))
        s = FileStatus::Failed;
    if (s != FileStatus::Ok)
        error = reasonOf(f.lastError());
    return s;
}

template <typename Record>
FileStatus readItem(const std::filesystem::path& file, int number, Record& out, std::string* error)
{
    TypedRecordFile<Record> f;
    const FileStatus s = f.open(file);
    const auto record = s == FileStatus::Ok ? f.read(number) : std::nullopt;
    if (s != FileStatus::Ok || !record) {
        if (error)
            *error = reasonOf(f.lastError());
        return s != FileStatus::Ok ? s : FileStatus::Failed;
    }
    out = *record;
    out.Name = paddedName(out.Name);
    return FileStatus::Ok;
}

// A failed add is taken back (the file cut to its old size and flushed), so the name is
// certainly not there; only when that fails too is the user sent to look.
template <typename Record> SaveResult failedWrite(const std::filesystem::path& file, const TypedRecordFile<Record>& f)
{
    if (!f.stateUnknown())
        return failed(f);
    SaveResult r(SaveResult::Outcome::Unknown);
    r.refusal = "It is not known whether the name was saved to " + file.string() +
                ". Close the form and look at the list before saving the name again.\r\r" + f.lastError();
    return r;
}

// `refuse(name, adding)` may refuse what was typed before the file is opened.
template <typename Record, typename Refuse, typename MakeRecord>
SaveResult writeItem(const std::filesystem::path& file, const ListFormState& state, std::string_view newName,
                     std::string_view editedName, Refuse refuse, MakeRecord make)
{
    const bool adding = !isBlank(newName) && state.AddPending;
    const bool renaming = !adding && !isBlank(editedName) && state.AmendPending && state.ChosenNumber > 0;
    if (!adding && !renaming)
        return {SaveResult::Outcome::Nothing, 0};
    if (std::optional<SaveResult> refusal = refuse(adding ? newName : editedName, adding))
        return std::move(*refusal);

    TypedRecordFile<Record> f;
    switch (f.open(file)) {
    case FileStatus::Ok: break;
    case FileStatus::InUse: return {SaveResult::Outcome::InUse, 0};
    case FileStatus::Failed: return failed(f);
    }
    // Two items of one name could not be told apart in a chooser, and lines posted to one
    // would not be found under the other: a name the list already has (in the names'
    // collation, blanks trimmed) is refused, naming the item it clashes with. Renaming an
    // item to its own name in another case is no clash.
    const std::string wanted = collationKey(trimSpaces(adding ? newName : editedName));
    std::string clash;
    const bool whole = f.scan([&](std::int64_t number, const Record& r) {
        if ((adding || number != state.ChosenNumber) && collationKey(trimSpaces(r.Name)) == wanted) {
            clash = trimSpaces(r.Name);
            return false;
        }
        return true;
    });
    if (!clash.empty())
        return SaveResult::refused("\"" + clash + "\" is already in this list. Please use another name.",
                                   adding ? SaveResult::Box::NewName : SaveResult::Box::EditedName);
    if (!whole)
        return failed(f);
    // A failed size query must not become a write at record 1. A write stands once it
    // returns (written and flushed, or rewritten through the journal); a close failing after
    // that (network shares report delayed write errors there) does not unsave it, and saving
    // again would only add the name twice.
    if (adding) {
        const std::int64_t total = f.count();
        const std::int64_t n = total + 1;
        if (total < 0)
            return failed(f);
        if (!f.write(n, make(newName, true, n)))
            return failedWrite(file, f);
        f.close();
        return {SaveResult::Outcome::Added, n};
    }
    // A rename rewrites the item where it is; it never extends or moves the list.
    const std::int64_t n = state.ChosenNumber;
    const std::int64_t total = f.count();
    if (total < 0 || n > total)
        return failed(f);
    // A rename whose journal is committed is saved: the next open of the list (the form's own
    // reload) completes it.
    if (!f.write(n, make(editedName, false, 0)) && !completedAtNextOpen(f.lastError()))
        return failedWrite(file, f);
    f.close();
    return {SaveResult::Outcome::Renamed, n};
}

} // namespace

void sortIgnoringCase(std::vector<std::string>& items)
{
    sortCollated(items);
}

NameListLoad loadNameList(const std::filesystem::path& file)
{
    NameListLoad load;
    std::vector<NameRecord> records;
    load.status = readList(file, records, load.error);
    for (std::size_t i = 0; i < records.size(); ++i)
        load.items.push_back(ItemText(records[i].Name, static_cast<std::int64_t>(i) + 1));
    sortIgnoringCase(load.items);
    return load;
}

EmployeeListLoad loadEmployeeList(const std::filesystem::path& file)
{
    EmployeeListLoad load;
    std::vector<EmployeeRecord> records;
    load.status = readList(file, records, load.error);
    for (std::size_t i = 0; i < records.size(); ++i) {
        load.items.push_back(ItemText(records[i].Name, static_cast<std::int64_t>(i) + 1));
        load.printLines.push_back(EmployeePrintLine(records[i]));
    }
    sortIgnoringCase(load.items);
    sortIgnoringCase(load.printLines);
    return load;
}

FileStatus readNameItem(const std::filesystem::path& file, int number, NameRecord& out, std::string* error)
{
    return readItem(file, number, out, error);
}

FileStatus readEmployeeItem(const std::filesystem::path& file, int number, EmployeeRecord& out, std::string* error)
{
    return readItem(file, number, out, error);
}

Currency ReadRate(std::string_view typed)
{
    // Saves refuse a rate beyond a Currency before they get here; read alone it is no rate.
    const double value = LeadingNumber(typed);
    return fitsCurrency(value) ? Currency::fromDouble(value) : Currency{};
}

std::string RateText(Currency rate)
{
    const std::int64_t raw = rate.raw;
    const std::uint64_t magnitude = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::string out = raw < 0 ? "-" : "";
    out += std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        out += "." + fraction;
    return out;
}

std::string EmployeePrintLine(const EmployeeRecord& employee)
{
    return paddedName(employee.Name) + RateText(employee.Rate);
}

SaveResult saveNameList(const std::filesystem::path& file, const ListFormState& state, std::string_view newName,
                        std::string_view editedName)
{
    return writeItem<NameRecord>(file, state, newName, editedName, refusedName,
                                 [](std::string_view name, bool, std::int64_t n) {
                                     return NameRecord{std::string(name), static_cast<std::int16_t>(n)};
                                 });
}

SaveResult saveEmployeeList(const std::filesystem::path& file, const ListFormState& state,
                            std::string_view newName, std::string_view newRate, std::string_view editedName,
                            std::string_view editedRate)
{
    auto refuse = [&](std::string_view name, bool adding) -> std::optional<SaveResult> {
        if (auto r = refusedName(name, adding))
            return r;
        const std::string_view rate = adding ? newRate : editedRate;
        const SaveResult::Box box = adding ? SaveResult::Box::NewRate : SaveResult::Box::EditedRate;
        if (!IsPlainNumber(rate))
            return SaveResult::refused(notPlainNumberMessage("The rate"), box);
        if (fitsCurrency(LeadingNumber(rate)))
            return std::nullopt;
        return SaveResult::refused(tooLargeMessage("The rate"), box);
    };
    return writeItem<EmployeeRecord>(
        file, state, newName, editedName, refuse, [&](std::string_view name, bool adding, std::int64_t n) {
            return EmployeeRecord{std::string(name), ReadRate(adding ? newRate : editedRate),
                                  static_cast<std::int16_t>(n)};
        });
}

} // namespace horavia::lists
