/*
 * Holds a report as compact rows and turns them into cell text only when asked. Added entries
 * become ReportRow values that name their texts by TextPool id, so a repeated name or comment is
 * stored once. Sorting lays an order of indexes beside the rows, and that order is settled into
 * the rows before the grid is added to or cut short. Rows written cell by cell are kept apart as
 * text and hide the entry at the same place. Row 0 is the heading, so the entry shown in row n
 * sits at position n - 1. Fingerprints let a row be matched later with the record it came from.
 */
#include "reportgrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "records/numbers.h"
#include "records/text.h"
#include "selection.h"

namespace horavia {

// Writes the digits backwards from the end of a local buffer, then copies them to `out` without a
// closing zero; the caller uses the returned length. The longest result is 19 characters: a sign,
// 15 digits, the point and two decimals, so kAmountChars must not be less.
std::size_t amountChars(Currency amount, char* out)
{
    // Hundredths, rounded half away from zero from ten-thousandths.
    const bool negative = amount.raw < 0;
    // Adding one before negating keeps the lowest 64-bit value from overflowing, as it has no
    // positive counterpart.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(amount.raw + 1)) + 1 : static_cast<std::uint64_t>(amount.raw);
    // For example raw -74950 (-7.4950) gives 749 with 50 left over, so v is 750 and the text
    // "-7.50".
    std::uint64_t v = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    // Raw -49 rounds to zero hundredths and is written "0.00", not "-0.00".
    const bool sign = negative && v != 0;
    char buf[kAmountChars];
    char* end = buf + sizeof buf;
    char* p = end;
    for (int i = 0; i < 2; ++i) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    *--p = '.';
    // Runs at least once, so five hundredths come out as "0.05" with a digit before the point.
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (sign)
        *--p = '-';
    const auto length = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, length);
    return length;
}

std::string amountText(Currency amount)
{
    char buf[kAmountChars];
    return std::string(buf, amountChars(amount, buf));
}

std::size_t TextPool::Hash::operator()(std::string_view s) const
{
    // Eight bytes at a time (the texts are short fixed-width fields), the last eight
    // overlapping the ones before.
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
    auto mix = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    };
    if (s.size() >= 8) {
        std::uint64_t w;
        // Stops short of the last eight bytes, which are mixed in after the loop: 20 bytes are
        // read at 0, 8 and 12, and 16 bytes at 0 and 8 with no overlap.
        for (std::size_t at = 0; at + 8 < s.size(); at += 8) {
            std::memcpy(&w, s.data() + at, 8);
            mix(w);
        }
        std::memcpy(&w, s.data() + s.size() - 8, 8);
        mix(w);
    } else {
        // Under eight bytes there is no full word to load, so the bytes are packed into one; the
        // length in the starting value tells apart texts that pack alike.
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            w = (w << 8) | static_cast<unsigned char>(s[i]);
        mix(w);
    }
    return static_cast<std::size_t>(h);
}

// Zero is a real id, the first text's, so empty places have to be marked with kNone.
std::array<TextPool::Id, TextPool::kRecent> TextPool::filledRecent()
{
    std::array<Id, kRecent> a;
    a.fill(kNone);
    return a;
}

// The index is built anew from this pool's own strings rather than taken from the other pool. Ids
// stay the same because an id is the position in m_texts.
TextPool::TextPool(const TextPool& other)
    : m_texts(other.m_texts), m_stored(other.m_stored), m_storedCount(other.m_storedCount)
{
    for (Id id = 0; id < m_texts.size(); ++id)
        m_ids.emplace(m_texts[id], id);
}

TextPool& TextPool::operator=(const TextPool& other)
{
    if (this != &other) {
        TextPool copy(other);
        m_texts = std::move(copy.m_texts);
        m_ids = std::move(copy.m_ids);
        // The remembered ids belong to the old texts and could point past the end of the new ones.
        m_recent = filledRecent();
        m_stored = std::move(copy.m_stored);
        m_storedCount = copy.m_storedCount;
    }
    return *this;
}

namespace {

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool sameField(const char* a, const char* b)
{
    return StoredName(a) == StoredName(b);
}

} // namespace

// Sizes start at 1024 and double, so they stay powers of two and `size - 1` works as a mask. Each
// used slot is placed again because its position depends on that mask; the fields are already
// distinct, so only a free place is looked for.
void TextPool::growStored()
{
    std::vector<StoredSlot> old = std::move(m_stored);
    m_stored.assign(old.empty() ? 1024 : old.size() * 2, StoredSlot{});
    const std::size_t mask = m_stored.size() - 1;
    for (const StoredSlot& s : old) {
        if (s.id == kNone)
            continue;
        std::size_t at = StoredName(s.bytes.data()).hash() & mask;
        while (m_stored[at].id != kNone)
            at = (at + 1) & mask;
        m_stored[at] = s;
    }
}

// Looks a raw field of kNameWidth bytes up by its bytes, so a field met before costs no decoding.
// Different bytes that decode to the same text take separate slots holding the same id.
TextPool::Id TextPool::internStored(const char* field)
{
    // Keeps the table at most half full, so the search below always meets an empty slot; 1024
    // slots take 512 fields before growing. This must come before `at` is worked out, since
    // growing moves the slots.
    if (2 * (m_storedCount + 1) > m_stored.size())
        growStored();
    const StoredName words(field);
    const std::size_t mask = m_stored.size() - 1;
    std::size_t at = words.hash() & mask;
    while (m_stored[at].id != kNone) {
        if (StoredName(m_stored[at].bytes.data()) == words)
            return m_stored[at].id;
        at = (at + 1) & mask;
    }
    // First met: decoded once, and one id per distinct text whichever way it came in.
    const Id id = intern(decodeTextField(std::string_view(field, kNameWidth)));
    std::memcpy(m_stored[at].bytes.data(), field, kNameWidth);
    m_stored[at].id = id;
    ++m_storedCount;
    return id;
}

TextPool::Id TextPool::intern(std::string_view text)
{
    // The pool holds texts as the grid shows them, so the sorts order what is seen too.
    if (text.find('\0') != std::string_view::npos)
        return intern(shownText(text));
    const std::size_t hash = Hash{}(text);
    // One remembered id per hash remainder, tried before the map. Different texts can share the
    // place, so the text itself is compared.
    Id& recent = m_recent[hash % kRecent];
    if (recent != kNone && m_texts[recent] == text)
        return recent;
    if (auto it = m_ids.find(text); it != m_ids.end())
        return recent = it->second;
    // The id is the position the text is about to take, so it is read before the text is appended.
    const Id id = static_cast<Id>(m_texts.size());
    m_texts.emplace_back(text);
    m_ids.emplace(m_texts.back(), id);
    return recent = id;
}

void TextPool::clear()
{
    m_texts.clear();
    m_ids.clear();
    m_recent = filledRecent();
    // These slots hold ids too, and would hand out ids of texts that are gone.
    m_stored.clear();
    m_storedCount = 0;
}

void ReportGrid::setRowCount(int rows)
{
    // The heading row is never dropped.
    m_rowCount = rows < 1 ? 1 : rows;
    m_textRows.erase(m_textRows.lower_bound(m_rowCount), m_textRows.end());
    if (static_cast<std::int64_t>(m_entries.size()) >= m_rowCount) {
        // The rows to drop are the last ones shown, not the last ones stored, so the order is
        // settled first. With 10 entries and 5 rows asked for, the entries shown in rows 1 to 4
        // remain.
        settleOrder();
        m_entries.resize(static_cast<std::size_t>(m_rowCount - 1));
    }
}

// A text row is looked for before the entry, so cells set by hand win. A place outside the grid,
// or a row holding neither, gives an empty text.
std::string ReportGrid::cellText(int row, int column) const
{
    if (column < 0 || column >= kReportColumns || row < 0 || row >= m_rowCount)
        return {};
    if (row == 0)
        return kReportColumnLayout[static_cast<std::size_t>(column)].heading;
    if (auto it = m_textRows.find(row); it != m_textRows.end())
        return it->second[static_cast<std::size_t>(column)];
    if (const ReportRow* e = entryAt(row))
        return entryCell(*e, column);
    return {};
}

std::string ReportGrid::entryCell(const ReportRow& row, int column) const
{
    switch (column) {
    case kDateColumn:
        return EntryDateToText(row.entryDate);
    case kEmployeeColumn:
        return text(row.employee);
    case kClientColumn:
        return text(row.client);
    case kCategoryColumn:
        return text(row.category);
    case kJobColumn:
        return text(row.job);
    case kCommentColumn:
        return text(row.comment);
    case kHoursColumn:
        return amountText(row.hours);
    case kRateColumn:
        return amountText(row.rate);
    case kChargeColumn:
        return amountText(row.charge);
    case kRecordColumn:
        return std::to_string(row.recordNumber);
    default:
        return {};
    }
}

// Returns 0 where there is no record number: the heading, a row outside the grid or a blank row.
std::int64_t ReportGrid::recordNumberAt(int row) const
{
    if (row < 1 || row >= m_rowCount)
        return 0;
    if (m_textRows.find(row) == m_textRows.end()) {
        if (const ReportRow* e = entryAt(row))
            return e->recordNumber;
        return 0;
    }
    const double n = std::trunc(LeadingNumber(cellText(row, kRecordColumn)));
    // The upper limit stays below 2^53, up to which a double holds each whole number exactly.
    return n > 0 && n < 9.0e15 ? static_cast<std::int64_t>(n) : 0;
}

// m_rowCount is left alone, so the grid keeps its size with blank rows. m_numbered must go with
// the pool because its ids are used unchecked; m_lastIds may stay, as addEntry checks those ids
// against the pool.
void ReportGrid::clear()
{
    m_entries.clear();
    m_order.clear();
    m_textRows.clear();
    m_pool.clear();
    m_numbered.clear();
}

void ReportGrid::beginReport()
{
    clear();
    m_sortable = true;
}

void ReportGrid::setCell(int row, int column, std::string text)
{
    if (row < 1 || row >= m_rowCount || column < 0 || column >= kReportColumns)
        return;
    blankZeroBytes(text);
    auto it = m_textRows.find(row);
    // The first write to a row copies the entry's cells as text, or the other columns would turn
    // blank once the text row hides the entry.
    if (it == m_textRows.end()) {
        std::array<std::string, kReportColumns> cells;
        if (const ReportRow* e = entryAt(row))
            for (int c = 0; c < kReportColumns; ++c)
                cells[static_cast<std::size_t>(c)] = entryCell(*e, c);
        it = m_textRows.emplace(row, std::move(cells)).first;
    }
    it->second[static_cast<std::size_t>(column)] = std::move(text);
}

void ReportGrid::addEntry(const EntryRecord& entry, std::int64_t recordNumber)
{
    // A new entry has no place in an existing order, and entryAt would read past that order's end.
    settleOrder();
    ReportRow r;
    r.recordNumber = recordNumber;
    r.entryDate = entry.EntryDate;
    r.hours = entry.Hours;
    r.rate = entry.Rate;
    r.charge = entry.Charge;
    // Lines in a row often repeat the previous line's names: checked before the pool.
    auto intern = [this](std::size_t field, const std::string& text) {
        TextPool::Id& last = m_lastIds[field];
        // An id left from before a clear may lie beyond the pool, so the range is tested before
        // the text is read.
        if (last >= m_pool.size() || m_pool.text(last) != text)
            last = m_pool.intern(text);
        return last;
    };
    r.employee = intern(0, entry.EmployeeName);
    r.client = intern(1, entry.ClientName);
    r.category = intern(2, entry.CategoryName);
    r.job = intern(3, entry.JobName);
    r.comment = intern(4, entry.Comment);
    r.fingerprint = entryFingerprint(entry);
    m_entries.push_back(r);
    afterEntryAdded();
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline TextPool::Id ReportGrid::internNumbered(std::size_t field, std::int16_t number, const char* bytes)
{
    NumberedSlot& slot = m_numbered[field * kNumberedSlots + (static_cast<std::uint16_t>(number) % kNumberedSlots)];
    if (slot.id != ~TextPool::Id{0} && slot.number == number && sameField(slot.bytes.data(), bytes))
        return slot.id;
    slot.id = m_pool.internStored(bytes);
    slot.number = number;
    std::memcpy(slot.bytes.data(), bytes, kNameWidth);
    return slot.id;
}

// Does the work of addEntry straight from the stored bytes, without building an EntryRecord. `e`
// must point at a whole record, as the fingerprint reads up to its last byte.
void ReportGrid::addStoredEntry(const char* e, std::int64_t recordNumber)
{
    namespace at = entryoffset;
    if (!m_order.empty())
        settleOrder();
    if (m_numbered.empty())
        m_numbered.resize(4 * kNumberedSlots);
    ReportRow r;
    r.recordNumber = recordNumber;
    r.entryDate = Currency::fromRaw(storedInt64(e + at::EntryDate));
    r.hours = Currency::fromRaw(storedInt64(e + at::Hours));
    r.rate = Currency::fromRaw(storedInt64(e + at::Rate));
    r.charge = Currency::fromRaw(storedInt64(e + at::Charge));
    r.employee = internNumbered(0, storedInt16(e + at::EmployeeNo), e + at::EmployeeName);
    r.client = internNumbered(1, storedInt16(e + at::ClientNo), e + at::ClientName);
    r.category = internNumbered(2, storedInt16(e + at::CategoryNo), e + at::CategoryName);
    r.job = internNumbered(3, storedInt16(e + at::JobNo), e + at::JobName);
    // A comment has no item number to choose a slot by, so it goes straight to the pool.
    r.comment = m_pool.internStored(e + at::Comment);
    r.fingerprint = storedEntryFingerprint(e);
    m_entries.push_back(r);
    afterEntryAdded();
}

void ReportGrid::afterEntryAdded()
{
    // The count of entries is also the new entry's row, as row 0 is the heading: the first entry
    // is row 1 and makes the row count 3.
    const int row = static_cast<int>(m_entries.size());
    // Whatever a text row held at this place is replaced by the entry.
    if (!m_textRows.empty())
        m_textRows.erase(row);
    // Room for this row, the totals row and one more, as the report grows the grid.
    m_rowCount = row + 2;
}

void ReportGrid::releaseSpareRoom()
{
    // Worth a copy only when much of the room went unused.
    if (m_entries.capacity() > 2 * m_entries.size() + 1024)
        m_entries.shrink_to_fit();
}

// Looks at entries only; callers check m_textRows themselves where a text row should win. The
// pointer holds until the entries are next changed.
const ReportRow* ReportGrid::entryAt(int row) const
{
    if (row < 1 || row > static_cast<int>(m_entries.size()))
        return nullptr;
    const auto at = static_cast<std::size_t>(row - 1);
    return &m_entries[m_order.empty() ? at : m_order[at]];
}

void ReportGrid::reorderEntries(std::vector<std::uint32_t> order)
{
    reorderEntries(BigVector<std::uint32_t>(order.begin(), order.end()));
}

// `order[i]` is the stored position of the entry to show in row i + 1: {2, 0, 1} puts the third
// stored entry first. Positions refer to m_entries, not to an order already in force, which is
// replaced. An order of another length is ignored, but its values are not checked.
void ReportGrid::reorderEntries(BigVector<std::uint32_t> order)
{
    // Kept as an order beside the rows: a sort moves four bytes a row, not the rows.
    if (order.size() == m_entries.size())
        m_order = std::move(order);
}

void ReportGrid::settleOrder()
{
    if (m_order.empty())
        return;
    // Built aside, because rows overwritten in place might still be needed further down the order.
    BigVector<ReportRow> shown;
    shown.reserve(m_entries.size());
    for (std::uint32_t i : m_order)
        shown.push_back(m_entries[i]);
    m_entries = std::move(shown);
    m_order.clear();
}

namespace {

std::uint64_t numbersWord(std::int16_t employee, std::int16_t client, std::int16_t category, std::int16_t job)
{
    // Each number passes through its unsigned form first; a negative one widened directly would
    // set all the bits above it and spoil its neighbours.
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(employee)) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(client)) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(category)) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(job)) << 48;
}

// The item numbers, then Marked and Reserved (40 bytes) as five words, each word times its
// own odd number and summed: side by side rather than one after another, and two lines
// that differ in any one word differ in the sum.
std::uint64_t fingerprintOf(std::uint64_t numbers, const char* markedAndReserved)
{
    static constexpr std::uint64_t kOdd[6] = {0x9E3779B97F4A7C15ULL, 0xFF51AFD7ED558CCDULL, 0xC4CEB9FE1A85EC53ULL,
                                              0xD6E8FEB86659FD93ULL, 0xA0761D6478BD642FULL, 0xE7037ED1A0B428DBULL};
    std::uint64_t h = numbers * kOdd[0];
    for (std::size_t at = 0; at < 40; at += 8) {
        std::uint64_t w;
        std::memcpy(&w, markedAndReserved + at, 8);
        // Multiplying by an odd number loses nothing modulo 2^64, which is why one changed word
        // must change the sum. Changes in several words can cancel out, so equal fingerprints are
        // a strong hint and not proof.
        h += w * kOdd[1 + at / 8];
    }
    return h ^ (h >> 32);
}

} // namespace

std::uint64_t entryFingerprint(const EntryRecord& e)
{
    char tail[40];
    const auto marked = static_cast<std::uint16_t>(e.Marked);
    // Low byte first, as in the stored record, so that a line gives the same fingerprint here and
    // in storedEntryFingerprint.
    tail[0] = static_cast<char>(marked & 0xFF);
    tail[1] = static_cast<char>(marked >> 8);
    std::memcpy(tail + 2, e.Reserved.data(), e.Reserved.size());
    return fingerprintOf(numbersWord(e.EmployeeNo, e.ClientNo, e.CategoryNo, e.JobNo), tail);
}

std::uint64_t storedEntryFingerprint(const char* e)
{
    namespace at = entryoffset;
    // Marked and Reserved must lie side by side and end the record, since the 40 bytes are read in
    // one run from Marked.
    static_assert(at::Reserved + 38 == EntryRecord::kLength && at::Reserved == at::Marked + 2);
    return fingerprintOf(numbersWord(storedInt16(e + at::EmployeeNo), storedInt16(e + at::ClientNo),
                                     storedInt16(e + at::CategoryNo), storedInt16(e + at::JobNo)),
                         e + at::Marked);
}

namespace {

// A pooled text against a field as stored, whose zero bytes the pool holds as blanks.
bool showsField(const std::string& shown, const std::string& stored)
{
    return shown.size() == stored.size() &&
           std::equal(shown.begin(), shown.end(), stored.begin(), [](char s, char t) { return s == (t ? t : ' '); });
}

} // namespace

// The fingerprint goes first as the cheap test that rules out most other records, and it is the
// only one covering the item numbers, Marked and Reserved, which the row does not keep. Amounts
// are compared as values, not as the rounded text on screen.
bool ReportGrid::rowShows(const ReportRow& row, const EntryRecord& e) const
{
    return row.fingerprint == entryFingerprint(e) && row.entryDate == e.EntryDate && row.hours == e.Hours &&
           row.rate == e.Rate && row.charge == e.Charge && showsField(text(row.employee), e.EmployeeName) &&
           showsField(text(row.client), e.ClientName) && showsField(text(row.category), e.CategoryName) &&
           showsField(text(row.job), e.JobName) && showsField(text(row.comment), e.Comment);
}

} // namespace horavia
