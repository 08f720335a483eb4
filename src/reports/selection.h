#pragma once
// What the selection controls of the Reports window ask for: the four choosers, the two
// date boxes and the invoice boxes, and the rule that decides whether an entry is listed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/recordfile.h"
#include "records/records.h"

namespace horavia {

class ModalService;

// The chooser item meaning "no filter": two spaces, then ALL.
inline const std::string kAllItem = "  ALL";

// One chooser as the report sees it: the whole item text (ItemText) and whether the user
// picked something other than "  ALL".
struct ChooserChoice {
    std::string item = kAllItem;
    bool filterOn = false;
};

// The selection as the controls hold it when a report runs.
struct ReportSelection {
    ChooserChoice client;
    ChooserChoice employee;
    ChooserChoice category;
    ChooserChoice job;
    std::string fromText = "01011999"; // ddmmyyyy
    std::string toText = "31122050";
    bool ignoreInvoices = false;  // "Ignore Invoices"
    bool invoicesOnly = false;    // "Show Invoices Only"
    bool exactNameOnly = false;   // ExactNameOnly
    bool showMarkedItems = false; // ShowMarkedItems
};

// A chooser's filter flag after the user picked `text`: off only for exactly "  ALL".
bool chooserFilterOn(std::string_view text);

// "01011999" -> 19990101: day, month and year parts joined as yyyymmdd, read as the
// leading digits; 0 when there are none.
std::int64_t DateBoxToNumber(std::string_view ddmmyyyy);
// 20050131 -> "31012005".
std::string EntryDateToText(Currency entryDate);

// Where the focus goes after a date box was checked.
enum class ReportDateFocus {
    StayInBox,     // "Invalid Date" was shown
    ClientChooser, // an empty (all-zero) date: no message
    MoveOn,        // accepted, perhaps after "Date may be incorrect"
};
// Runs when a date box loses the focus; the From box also warns of years before 1999.
ReportDateFocus ValidateReportDate(std::string_view text, bool fromBox, ModalService& modal);
inline ReportDateFocus ValidateFromDate(std::string_view text, ModalService& modal)
{
    return ValidateReportDate(text, true, modal);
}
inline ReportDateFocus ValidateToDate(std::string_view text, ModalService& modal)
{
    return ValidateReportDate(text, false, modal);
}

// The selection prepared once per run: numbers and names read from the controls, so the
// test of each entry compares numbers and ready-made texts.
class SelectionTest {
public:
    explicit SelectionTest(const ReportSelection& selection);

    // Tests 1 and 2: not hidden as marked, and dated within From..To (both included).
    bool passesMarkAndDate(const EntryRecord& e) const;
    // The remaining tests: choosers and invoice boxes.
    bool passesFilters(const EntryRecord& e) const;
    bool matches(const EntryRecord& e) const { return passesMarkAndDate(e) && passesFilters(e); }
    // The same tests on an entry's 230 stored bytes; names are decoded only when matched by
    // exact name.
    bool storedPassesMarkAndDate(const char* record) const
    {
        if (storedInt16(record + entryoffset::Marked) == 1 && !m_showMarked)
            return false;
        const std::int64_t date = storedInt64(record + entryoffset::EntryDate);
        return date >= m_from * 10000 && date <= m_to * 10000;
    }
    bool storedPassesFilters(const char* record) const
    {
        return m_noFilters || storedPassesSomeFilters(record);
    }

    std::int64_t fromNumber() const { return m_from; }
    std::int64_t toNumber() const { return m_to; }

private:
    struct Filter {
        bool on = false;
        int number = 0;   // ItemNumber of the item
        std::string name; // ItemName upper-cased, for ExactNameOnly
    };
    bool nameOrNumberDiffers(const Filter& f, const std::string& storedName, std::int16_t number) const;
    bool storedNameOrNumberDiffers(const Filter& f, const char* record, std::size_t nameAt, std::size_t numberAt) const;
    bool storedPassesSomeFilters(const char* record) const;

    std::int64_t m_from;
    std::int64_t m_to;
    Filter m_client, m_employee, m_category, m_job;
    bool m_ignoreInvoices;
    bool m_invoicesOnly;
    bool m_exactNameOnly;
    bool m_showMarked;
    bool m_noFilters; // no chooser filter and no invoice box: every entry within the dates passes
};

// True when the entry belongs in the On Screen report.
bool EntryMatchesSelection(const EntryRecord& entry, const ReportSelection& selection);

// The chooser items of the Reports window: "  ALL" first, then one ItemText per record;
// client, employee and category sorted with case ignored, jobs in file order.
struct ReportChoosers {
    std::vector<std::string> clients, employees, categories, jobs;
    FileStatus status = FileStatus::Ok; // the first failure met; filling stops there
    std::string error;                  // what failed, for the "Error" message
    std::string file;                   // the list file that failed
};
// Reads clients.dat, employ.dat, category.dat and jobnames.dat from the current directory,
// each opened, read and closed in turn (a missing file is created empty).
ReportChoosers LoadReportChoosers();

} // namespace horavia
