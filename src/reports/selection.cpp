/*
 * Turns the chooser items and date boxes of a report selection into tests on entry records, and
 * loads the chooser lists. SelectionTest converts the texts once, then judges entries in two
 * steps: mark and date, then names or numbers and invoice state. The second step is written twice
 * here, for a decoded EntryRecord and for its stored bytes; both must give the same answer, so a
 * change to one belongs in the other too.
 */
#include "selection.h"

#include <cmath>

#include "records/itemtext.h"
#include "records/modal.h"
#include "records/numbers.h"
#include "records/text.h"
#include "timesheet/choosers.h"
#include "timesheet/datebox.h"

namespace horavia {
namespace {

struct DateParts {
    std::string day, month, year;
};

// Day: the first two characters; month: the third and fourth; year: the last four.
DateParts splitDateBox(std::string_view text)
{
    // Counted in characters, not bytes. "05032024" splits into 05, 03 and 2024; with four
    // characters or fewer the year is the whole text, so "0503" gives day 05, month 03 and year
    // 0503.
    const std::size_t length = textLength(text);
    DateParts p;
    p.day = leftChars(text, 2);
    p.month = leftChars(text, 4).substr(p.day.size());
    p.year = length > 4 ? std::string(text.substr(leftChars(text, length - 4).size())) : std::string(text);
    return p;
}

// Whole records of a list file as chooser items, appended to `out` after what it holds.
template <typename Record> FileStatus readItems(const char* file, std::vector<std::string>& out, std::string& error)
{
    TypedRecordFile<Record> f;
    const FileStatus s = f.open(file);
    if (s != FileStatus::Ok) {
        error = f.lastError();
        return s;
    }
    FileStatus status = FileStatus::Ok;
    const std::size_t before = out.size();
    f.scan([&](std::int64_t n, const Record& r) { out.push_back(ItemText(r.Name, n)); });
    // Fewer items added than the file has records means the scan stopped early. What was read
    // stays in `out`; `before` discounts the entries it already held, such as "  ALL".
    if (static_cast<std::int64_t>(out.size() - before) < f.count()) {
        status = FileStatus::Failed;
        error = f.lastError();
    }
    f.close();
    return status;
}

// "  ALL" first, then the rest in the collation of the sorted choosers.
void sortAfterAll(std::vector<std::string>& items)
{
    std::vector<std::string> rest(items.begin() + 1, items.end());
    sortItems(rest);
    std::copy(rest.begin(), rest.end(), items.begin() + 1);
}

} // namespace

bool chooserFilterOn(std::string_view text)
{
    return text != kAllItem;
}

// Puts year, month and day in the order of stored dates: "05032024" becomes 20240305. An empty box
// gives 0. The parts hold at most eight characters together, so the number and its later scaling
// fit 64 bits.
std::int64_t DateBoxToNumber(std::string_view ddmmyyyy)
{
    const DateParts p = splitDateBox(ddmmyyyy);
    const std::string joined = p.year + p.month + p.day;
    // Only the leading digits count (blanks skipped as the number reader does).
    std::string digits;
    for (char c : joined) {
        if (c == ' ' || c == '\t')
            continue;
        if (c < '0' || c > '9' || digits.size() >= 15)
            break;
        digits += c;
    }
    return digits.empty() ? 0 : std::stoll(digits);
}

// The reverse of DateBoxToNumber: 20240305 gives "05" + "03" + "2024". The length checks keep
// substr from starting past the end of a short number, which would throw.
std::string EntryDateToText(Currency entryDate)
{
    const std::string s = NumberText(entryDate.toDouble());
    const std::string right2 = s.size() >= 2 ? s.substr(s.size() - 2) : s;
    const std::string mid = s.size() > 4 ? s.substr(4, 2) : std::string();
    return right2 + mid + s.substr(0, 4);
}

ReportDateFocus ValidateReportDate(std::string_view text, bool fromBox, ModalService& modal)
{
    const DateParts p = splitDateBox(text);
    // Three parts that all read as 0 bring no message and send the focus to the client chooser.
    if (LeadingNumber(p.day) == 0 && LeadingNumber(p.month) == 0 && LeadingNumber(p.year) == 0)
        return ReportDateFocus::ClientChooser;
    if (!DateRule(p.day, p.month, p.year)) {
        modal.inform("Invalid Date", "Message");
        return ReportDateFocus::StayInBox;
    }
    if (fromBox && LeadingNumber(p.year) < 1999)
        modal.inform("Date may be incorrect", "Message");
    return ReportDateFocus::MoveOn;
}

SelectionTest::SelectionTest(const ReportSelection& s)
    : m_from(DateBoxToNumber(s.fromText)), m_to(DateBoxToNumber(s.toText)), m_ignoreInvoices(s.ignoreInvoices),
      m_invoicesOnly(s.invoicesOnly), m_exactNameOnly(s.exactNameOnly), m_showMarked(s.showMarkedItems)
{
    auto prepare = [](const ChooserChoice& c) {
        return Filter{c.filterOn, ItemNumber(c.item), upperText(ItemName(c.item))};
    };
    m_client = prepare(s.client);
    m_employee = prepare(s.employee);
    m_category = prepare(s.category);
    m_job = prepare(s.job);
    // True when no test in passesFilters can reject an entry, so a test added there must be
    // counted here as well.
    m_noFilters = !m_client.on && !m_employee.on && !m_category.on && !m_job.on && !m_invoicesOnly &&
                  !m_ignoreInvoices;
}

bool SelectionTest::passesMarkAndDate(const EntryRecord& e) const
{
    if (e.Marked == 1 && !m_showMarked)
        return false;
    // The limits are whole yyyymmdd numbers; EntryDate holds ten-thousandths.
    const std::int64_t date = e.EntryDate.raw;
    // Both limits are included. A From box of "05032024" gives 202403050000, and the same day in
    // both boxes lists that day.
    return date >= m_from * 10000 && date <= m_to * 10000;
}

// By number, an entry still matches when its stored name is spelled differently; by exact name,
// the number is ignored, and so is upper or lower case.
bool SelectionTest::nameOrNumberDiffers(const Filter& f, const std::string& storedName, std::int16_t number) const
{
    if (!f.on)
        return false;
    if (m_exactNameOnly)
        return upperText(trimSpaces(storedName)) != f.name;
    return f.number != number;
}

bool SelectionTest::passesFilters(const EntryRecord& e) const
{
    if (nameOrNumberDiffers(m_client, e.ClientName, e.ClientNo) ||
        nameOrNumberDiffers(m_employee, e.EmployeeName, e.EmployeeNo) ||
        nameOrNumberDiffers(m_category, e.CategoryName, e.CategoryNo) || nameOrNumberDiffers(m_job, e.JobName, e.JobNo))
        return false;
    if (m_invoicesOnly || m_ignoreInvoices) {
        const bool invoice = e.isInvoice();
        if (m_invoicesOnly && !invoice)
            return false;
        if (m_ignoreInvoices && invoice)
            return false;
    }
    return true;
}

bool SelectionTest::storedNameOrNumberDiffers(const Filter& f, const char* e, std::size_t nameAt,
                                              std::size_t numberAt) const
{
    if (!f.on)
        return false;
    // The field has a fixed width and is decoded only when names are compared; otherwise the
    // stored number is enough.
    if (m_exactNameOnly)
        return upperText(trimSpaces(decodeTextField(std::string_view(e + nameAt, kNameWidth)))) != f.name;
    return f.number != storedInt16(e + numberAt);
}

bool SelectionTest::storedPassesSomeFilters(const char* e) const
{
    namespace at = entryoffset;
    if (storedNameOrNumberDiffers(m_client, e, at::ClientName, at::ClientNo) ||
        storedNameOrNumberDiffers(m_employee, e, at::EmployeeName, at::EmployeeNo) ||
        storedNameOrNumberDiffers(m_category, e, at::CategoryName, at::CategoryNo) ||
        storedNameOrNumberDiffers(m_job, e, at::JobName, at::JobNo))
        return false;
    if (m_invoicesOnly || m_ignoreInvoices) {
        const bool invoice = storedIsInvoice(e + at::Comment);
        if (m_invoicesOnly && !invoice)
            return false;
        if (m_ignoreInvoices && invoice)
            return false;
    }
    return true;
}

// Prepares the whole selection for a single entry; for a run over many, build one SelectionTest
// and reuse it, as RunOnScreenReport does.
bool EntryMatchesSelection(const EntryRecord& entry, const ReportSelection& selection)
{
    return SelectionTest(selection).matches(entry);
}

ReportChoosers LoadReportChoosers()
{
    ReportChoosers c;
    for (auto* list : {&c.clients, &c.employees, &c.categories, &c.jobs})
        list->push_back(kAllItem);
    // Runs on success and on the first failure alike. A failure leaves the lists not yet read with
    // just "  ALL", and the three lists are sorted all the same; jobs stay in file order.
    auto finish = [&c](FileStatus s, const char* file) {
        sortAfterAll(c.clients);
        sortAfterAll(c.employees);
        sortAfterAll(c.categories);
        c.status = s;
        if (s != FileStatus::Ok)
            c.file = file;
        return c;
    };
    if (auto s = readItems<NameRecord>("clients.dat", c.clients, c.error); s != FileStatus::Ok)
        return finish(s, "clients.dat");
    if (auto s = readItems<EmployeeRecord>("employ.dat", c.employees, c.error); s != FileStatus::Ok)
        return finish(s, "employ.dat");
    if (auto s = readItems<NameRecord>("category.dat", c.categories, c.error); s != FileStatus::Ok)
        return finish(s, "category.dat");
    return finish(readItems<NameRecord>("jobnames.dat", c.jobs, c.error), "jobnames.dat");
}

} // namespace horavia
