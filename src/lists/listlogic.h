#pragma once
// What the list forms do to their files, as plain operations: fill the choosers, read
// the picked item, and save an added or renamed item. Items are never moved or
// deleted, since posted lines refer to them by record number.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/currency.h"
#include "records/recordfile.h"
#include "records/records.h"

namespace horavia::lists {

// State every list form keeps while it is open.
struct ListFormState {
    bool AddPending = false;       // something was typed as a new name
    bool AmendPending = false;     // the edit box was filled or changed
    std::int16_t ChosenNumber = 0; // record number of the item picked for renaming
};

// Sorted as the choosers show them: the names' collation, equal texts in file order.
void sortIgnoringCase(std::vector<std::string>& items);

// Chooser items (ItemText) of a name list, sorted.
struct NameListLoad {
    FileStatus status = FileStatus::Ok;
    std::vector<std::string> items;
    std::string error; // Failed: the system's reason
};
NameListLoad loadNameList(const std::filesystem::path& file);

// Chooser items of the employee list, and the hidden print lines (name padded to 30
// characters followed by the rate as text), both sorted.
struct EmployeeListLoad {
    FileStatus status = FileStatus::Ok;
    std::vector<std::string> items;
    std::vector<std::string> printLines;
    std::string error; // Failed: the system's reason
};
EmployeeListLoad loadEmployeeList(const std::filesystem::path& file);

// Reads the record behind a picked item. Failed when the record is not in the file; `error`
// then holds the system's reason.
FileStatus readNameItem(const std::filesystem::path& file, int number, NameRecord& out, std::string* error = nullptr);
FileStatus readEmployeeItem(const std::filesystem::path& file, int number, EmployeeRecord& out,
                            std::string* error = nullptr);

// A typed rate: its leading number rounded to four places; 0 when there is none or it
// does not fit a Currency (which a save refuses first).
Currency ReadRate(std::string_view typed);
// The plain decimal form of a rate: "45", "45.5", "12.3456".
std::string RateText(Currency rate);
// One hidden print line of the employee list.
std::string EmployeePrintLine(const EmployeeRecord& employee);

struct SaveResult {
    // Refused: what was typed cannot be stored as typed; nothing is written. Failed: nothing
    // was written. Unknown: an add failed and could not be taken back.
    enum class Outcome { Added, Renamed, Nothing, InUse, Failed, Refused, Unknown };
    // The box that holds what was refused: Text1 / Text3 when adding, Text2 / Text4 when renaming.
    enum class Box { None, NewName, NewRate, EditedName, EditedRate };
    SaveResult(Outcome o = Outcome::Nothing, std::int64_t written = 0) : outcome(o), record(written) {}
    static SaveResult refused(std::string message, Box box)
    {
        SaveResult r(Outcome::Refused);
        r.refusal = std::move(message);
        r.refusedBox = box;
        return r;
    }

    Outcome outcome;
    std::int64_t record;        // the record written
    std::string refusal;        // Refused: the message that tells why; Unknown: which file to look at
    std::string error;          // Failed: the system's reason
    Box refusedBox = Box::None; // Refused: where the focus goes

    // The form closes unless the file could not be written.
    bool closesForm() const
    {
        return outcome != Outcome::InUse && outcome != Outcome::Failed && outcome != Outcome::Refused &&
               outcome != Outcome::Unknown;
    }
};

// Save of a name list form: Text1 (new name) wins over Text2 (new name of the picked
// item); a blank text writes nothing; a name with characters the file cannot hold is refused.
SaveResult saveNameList(const std::filesystem::path& file, const ListFormState& state, std::string_view newName,
                        std::string_view editedName);

// Save of the employee form: Text1/Text3 add, Text2/Text4 rename and re-rate. A name the
// file cannot hold, a rate that is not one plain number ("45,50") or a rate beyond a
// Currency is refused.
SaveResult saveEmployeeList(const std::filesystem::path& file, const ListFormState& state,
                            std::string_view newName, std::string_view newRate, std::string_view editedName,
                            std::string_view editedRate);

} // namespace horavia::lists
