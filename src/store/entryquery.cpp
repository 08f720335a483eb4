/*
 * Tests an entry's stored bytes against the conditions set in a query, and maps each list to its
 * file name and record length. A condition left unset lets the record through, and the first one
 * that fails settles the answer. queryKeepsAll mirrors the conditions of queryKeeps, so the two
 * have to change together.
 */
#include "entryquery.h"

#include "records/records.h"

namespace horavia::store {

namespace at = entryoffset;

bool queryKeeps(const EntryQuery& q, std::int64_t number, const char* e)
{
    if (q.upToRecord > 0 && number > q.upToRecord)
        return false;
    if (q.skipMarked && storedInt16(e + at::Marked) == 1)
        return false;
    if (q.fromDate || q.toDate) {
        const std::int64_t date = storedInt64(e + at::EntryDate);
        if ((q.fromDate && date < *q.fromDate) || (q.toDate && date > *q.toDate))
            return false;
    }
    if ((q.employeeNo && storedInt16(e + at::EmployeeNo) != *q.employeeNo) ||
        (q.clientNo && storedInt16(e + at::ClientNo) != *q.clientNo) ||
        (q.categoryNo && storedInt16(e + at::CategoryNo) != *q.categoryNo) ||
        (q.jobNo && storedInt16(e + at::JobNo) != *q.jobNo))
        return false;
    // With Only set, a non-invoice gives false != true and is dropped; with a setting other than
    // Any or Only, an invoice gives true != false and is dropped.
    if (q.invoices != EntryQuery::Invoices::Any &&
        storedIsInvoice(e + at::Comment) != (q.invoices == EntryQuery::Invoices::Only))
        return false;
    return !q.keep || q.keep(e);
}

bool queryKeepsAll(const EntryQuery& q)
{
    return q.upToRecord <= 0 && !q.skipMarked && !q.fromDate && !q.toDate && !q.employeeNo && !q.clientNo &&
           !q.categoryNo && !q.jobNo && q.invoices == EntryQuery::Invoices::Any && !q.keep;
}

EntryQuery dayQuery(std::int64_t storedDate, std::int64_t upToRecord)
{
    // Both bounds are inclusive, so equal ones keep a single day: 31 January 2005 is stored as
    // 20050131 times 10000, which is 200501310000.
    EntryQuery q;
    q.fromDate = storedDate;
    q.toDate = storedDate;
    q.upToRecord = upToRecord;
    return q;
}

std::string_view listFileName(ListKind list)
{
    switch (list) {
    case ListKind::Employees:
        return "employ.dat";
    case ListKind::Clients:
        return "clients.dat";
    case ListKind::Categories:
        return "category.dat";
    case ListKind::Jobs:
        break;
    }
    return "jobnames.dat";
}

std::size_t listRecordLength(ListKind list)
{
    return list == ListKind::Employees ? EmployeeRecord::kLength : NameRecord::kLength;
}

} // namespace horavia::store
