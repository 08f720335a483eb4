#pragma once
// The report grid's content, kept compactly so that a million listed entries cost a few
// dozen bytes each: the heading row, the listed entries (numbers as stored, texts as ids
// into one pool), rows written as text (totals, summaries) and blank rows. Cell texts are
// produced when asked for.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/currency.h"
#include "records/records.h"
#include "bigbuffer.h"

namespace horavia {

inline constexpr int kReportColumns = 10;

struct ReportColumn {
    const char* heading;
    int widthTwips;
    bool rightAligned;
};

inline constexpr std::array<ReportColumn, kReportColumns> kReportColumnLayout{{
    {"Date", 900, false},
    {"Employee", 1800, false},
    {"Client", 1800, false},
    {"Category", 1800, false},
    {"Job Name", 1800, false},
    {"Comment", 2400, false},
    {"Hours", 800, true},
    {"Rate", 700, true},
    {"Charge", 1000, true},
    {"", 5, false}, // the record number: practically invisible
}};

// Grid columns by meaning.
enum ReportColumnIndex : int {
    kDateColumn = 0,
    kEmployeeColumn,
    kClientColumn,
    kCategoryColumn,
    kJobColumn,
    kCommentColumn,
    kHoursColumn,
    kRateColumn,
    kChargeColumn,
    kRecordColumn,
};

// A grid with a newly opened window's size: the heading row and nine blank rows.
inline constexpr int kInitialReportRows = 10;

// A stored amount as the report shows it ("###0.00": two decimals, halves away from zero),
// made from the exact value without going through a double.
std::string amountText(Currency amount);
// The same written to `out` (room for kAmountChars); returns the number of characters.
inline constexpr std::size_t kAmountChars = 24;
std::size_t amountChars(Currency amount, char* out);

// Distinct texts, each stored once; ids are positions in insertion order.
class TextPool {
public:
    using Id = std::uint32_t;
    // By the text as decoded (UTF-8).
    Id intern(std::string_view text);
    // By a stored 30-byte name field (Windows-1252): decoded only the first time it is met.
    Id internStored(const char* field);
    const std::string& text(Id id) const { return m_texts[id]; }
    std::size_t size() const { return m_texts.size(); }
    void clear();

    TextPool() = default;
    // The index refers into the texts, so a copy builds its own.
    TextPool(const TextPool& other);
    TextPool& operator=(const TextPool& other);

private:
    struct Hash {
        std::size_t operator()(std::string_view s) const;
    };
    static constexpr std::size_t kRecent = 1024;
    static constexpr Id kNone = ~Id{0};
    // One stored field and its id, in an open-addressed table of a power-of-two size.
    struct StoredSlot {
        std::array<char, kNameWidth> bytes{};
        Id id = kNone;
    };
    void growStored();

    std::deque<std::string> m_texts; // a deque: adding never moves the texts the index views
    std::unordered_map<std::string_view, Id, Hash> m_ids;
    // The id last met for each hash slot: lines repeat the same few names, and this
    // finds them without walking the index.
    std::array<Id, kRecent> m_recent = filledRecent();
    static std::array<Id, kRecent> filledRecent();
    std::vector<StoredSlot> m_stored;
    std::size_t m_storedCount = 0;
};

// One listed entry: what its grid row shows, nothing more.
struct ReportRow {
    std::int64_t recordNumber = 0; // the entry's record number in the entry file (column 9)
    Currency entryDate;
    Currency hours;
    Currency rate;
    Currency charge;
    TextPool::Id employee = 0; // the five text fields as stored, padding included
    TextPool::Id client = 0;
    TextPool::Id category = 0;
    TextPool::Id job = 0;
    TextPool::Id comment = 0;
    // Of what the row does not show (the four item numbers, Marked and Reserved): a twin
    // line that differs only there is not the row's line.
    std::uint64_t fingerprint = 0;
};

std::uint64_t entryFingerprint(const EntryRecord& e);
// The same from the record's 230 stored bytes.
std::uint64_t storedEntryFingerprint(const char* record);

struct ReportTotals {
    std::int64_t listed = 0;
    Currency hours;
    Currency charge;
};

class ReportGrid {
public:
    ReportGrid() = default;

    // Rows including the heading row 0; the last row of a report is its totals row.
    int rowCount() const { return m_rowCount; }
    void setRowCount(int rows);

    // The text of one cell, exactly as the grid holds it (names with their trailing blanks).
    std::string cellText(int row, int column) const;
    // The leading number of column 9 of a row: the entry's record number, 0 for rows that
    // carry none (heading, totals, summary and blank rows).
    std::int64_t recordNumberAt(int row) const;

    // ClearReportGrid: every cell of rows 1 to the last blanked; the row count stays.
    void clear();
    // Writes one cell as text (totals and summary rows). Writing into a listed entry's row
    // turns that row into a text row.
    void setCell(int row, int column, std::string text);

    // Listed entries occupy rows 1 to entries().size(), in the order they were listed; a
    // sort changes the order they are shown in (entryAt), not this.
    const BigVector<ReportRow>& entries() const { return m_entries; }
    // Lists one entry in the row after the last listed one (grid row count grows to fit
    // the next row, as the report does while it lists).
    void addEntry(const EntryRecord& entry, std::int64_t recordNumber);
    // The same from the entry's 230 stored bytes, decoding only what the row shows.
    void addStoredEntry(const char* record, std::int64_t recordNumber);
    // Room for this many entries ahead of a report, and back to what is used after it.
    void reserveEntries(std::size_t count) { m_entries.reserve(count); }
    void releaseSpareRoom();
    // The entry shown in grid row `row`, or nothing.
    const ReportRow* entryAt(int row) const;
    // Shows the listed entries in a new order: order[i] is the index into entries() of the
    // entry for row i + 1.
    void reorderEntries(std::vector<std::uint32_t> order);
    void reorderEntries(BigVector<std::uint32_t> order);

    // The sort keys exist from an On Screen report until the next report or screen summary
    // (ClearSortKeys); clicks sort only while they do.
    bool sortable() const { return m_sortable && !m_entries.empty(); }
    void ClearSortKeys() { m_sortable = false; }
    // An On Screen report starts: the grid is cleared and its entries will carry sort keys.
    void beginReport();

    const TextPool& texts() const { return m_pool; }
    const std::string& text(TextPool::Id id) const { return m_pool.text(id); }
    // Whether `row` still shows `entry` as stored: the whole record, not only what is shown.
    bool rowShows(const ReportRow& row, const EntryRecord& entry) const;

private:
    std::string entryCell(const ReportRow& row, int column) const;
    void afterEntryAdded();
    // The entries as shown, when shown in another order than listed: stored that way.
    void settleOrder();
    TextPool::Id internNumbered(std::size_t field, std::int16_t number, const char* bytes);

    int m_rowCount = kInitialReportRows;
    BigVector<ReportRow> m_entries;
    BigVector<std::uint32_t> m_order; // empty: shown as listed
    // Per name field, the pool id and stored bytes last met with each item number (a few
    // slots; lines carry the item's number beside its name, and the bytes are checked).
    struct NumberedSlot {
        std::array<char, kNameWidth> bytes{};
        std::int16_t number = 0;
        TextPool::Id id = ~TextPool::Id{0};
    };
    static constexpr std::size_t kNumberedSlots = 256;
    std::vector<NumberedSlot> m_numbered;
    std::map<int, std::array<std::string, kReportColumns>> m_textRows;
    TextPool m_pool;
    std::array<TextPool::Id, 5> m_lastIds{}; // the pool ids of the last listed entry's texts
    bool m_sortable = false;
};

} // namespace horavia
