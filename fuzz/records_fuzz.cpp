// Record decoders on arbitrary bytes: each record type decodes whatever a damaged or foreign
// file holds, re-encodes to the very same bytes (a rewrite must not change a line it does not
// mean to), and every value shown to the user can be formatted and summed without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hourstoday/daytotals.h"
#include "records/itemtext.h"
#include "records/numbers.h"
#include "records/records.h"
#include "records/text.h"

using namespace horavia;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void showCurrency(Currency c)
{
    check(!AmountFormat(c.toDouble()).empty());
    check(!NumberText(c.toDouble()).empty());
}

void showName(const std::string& stored, std::int64_t number)
{
    const std::string trimmed = trimSpaces(stored);
    upperText(trimmed);
    const std::string item = ItemText(stored, number);
    if (number > 0)
        check(ItemNumber(item) == number);
    ItemName(item);
}

template <typename Record> void roundTrip(std::string_view bytes, Record& r)
{
    decodeRecord(bytes, r);
    check(encode(r) == bytes);
    check(encode(decodeRecord<Record>(bytes)) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);

    if (size >= EntryRecord::kLength) {
        EntryRecord r;
        roundTrip(all.substr(0, EntryRecord::kLength), r);
        for (Currency c : {r.Rate, r.Hours, r.Charge})
            showCurrency(c);
        dateToDdmmyyyy(currencyToDate(r.EntryDate));
        r.isInvoice();
        showName(r.EmployeeName, r.EmployeeNo);
        showName(r.ClientName, r.ClientNo);
        showName(r.CategoryName, r.CategoryNo);
        showName(r.JobName, r.JobNo);
        trimSpaces(r.Comment);
        // Hours today reads the same bytes on its own fast path.
        DaySums sums(r.EntryDate);
        sums.add(all.substr(0, EntryRecord::kLength));
        sums.add(all.substr(0, EntryRecord::kLength));
        sums.hoursFor({r.EmployeeName});
        InActivityWindow(r.Rate, r.EntryDate);
        HoursFormat(r.Hours);
    }
    if (size >= EmployeeRecord::kLength) {
        EmployeeRecord r;
        roundTrip(all.substr(0, EmployeeRecord::kLength), r);
        showCurrency(r.Rate);
        showName(r.Name, r.Number);
    }
    if (size >= NameRecord::kLength) {
        NameRecord r;
        roundTrip(all.substr(0, NameRecord::kLength), r);
        showName(r.Name, r.Number);
    }
    if (size >= LocationRecord::kLength) {
        LocationRecord r;
        roundTrip(all.substr(0, LocationRecord::kLength), r);
        leftChars(r.Path, r.PathLength < 0 ? 0 : static_cast<std::size_t>(r.PathLength));
    }

    // Typed text goes the other way: any text a user or a script hands in fits its field.
    const std::string field = encodeTextField(all, kNameWidth);
    check(field.size() == kNameWidth);
    check(encodeTextField(decodeTextField(field), kNameWidth) == field);
    LeadingNumber(all);
    return 0;
}
