/*
 * Keeps entry lines in two parallel arrays, numbers and money in one and the shown panel row in
 * the other, both indexed by slot number minus one. One count says how many slots are held: adding
 * writes at the count, removing steps back from the end. Removal leaves the row behind, so the
 * total, which reads the rows, can cover more lines than are still held. The free functions build
 * line checks and show the first that fails.
 */
#include "entrybatch.h"

#include "records/modal.h"
#include "records/numbers.h"
#include "records/text.h"

namespace horavia {

BatchState EntryBatch::state() const
{
    if (m_count == 0)
        return BatchState::Empty;
    return m_count == kBatchSlots ? BatchState::Full : BatchState::Collecting;
}

int EntryBatch::add(const BatchLine& line, const PanelRow& row)
{
    if (m_count == kBatchSlots)
        return 0;
    m_lines[static_cast<std::size_t>(m_count)] = line;
    m_rows[static_cast<std::size_t>(m_count)] = row;
    return ++m_count;
}

void EntryBatch::removeLast()
{
    if (m_count == 0)
        return;
    m_lines[static_cast<std::size_t>(m_count - 1)] = BatchLine{};
    --m_count;
}

void EntryBatch::clear()
{
    m_lines.fill(BatchLine{});
    m_rows.fill(PanelRow{});
    m_count = 0;
}

int EntryBatch::firstUnstorableComment() const
{
    // Stops at the count, so a row left on show by removeLast() is not checked.
    for (int n = 1; n <= m_count; ++n)
        if (!unstorableCharacters(row(n).comment).empty())
            return n;
    return 0;
}

namespace {

// "###0.00" of an exact amount: hundredths, halves away from zero, as the reports round.
std::string hundredthsText(Currency amount)
{
    const bool negative = amount.raw < 0;
    // Adding 1 before negating keeps the lowest raw value from overflowing; the 1 is put back once
    // unsigned.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(amount.raw + 1)) + 1 : static_cast<std::uint64_t>(amount.raw);
    // Raw 10050 gives 100, remainder 50, so 101 and "1.01"; the added 100 below keeps the leading
    // zero of "01".
    const std::uint64_t hundredths = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    const std::string cents = std::to_string(100 + hundredths % 100).substr(1);
    // Raw -49 rounds to nothing and shows "0.00" without a minus.
    return (negative && hundredths != 0 ? "-" : "") + std::to_string(hundredths / 100) + "." + cents;
}

} // namespace

std::string EntryBatch::total() const
{
    // A panel with nothing on show has an empty total box, not "0".
    Currency sum;
    bool anyShown = false;
    for (const PanelRow& r : m_rows) {
        if (r.shown.empty())
            continue;
        anyShown = true;
        if (!addExactly(sum, r.held))
            return "too large";
    }
    return anyShown ? hundredthsText(sum) : std::string();
}

// The order of the vector decides which message is seen. A failing check needs a focus other than
// None, or the caller takes the line as passed.
EntryField firstFailingCheck(const std::vector<LineCheck>& checks, ModalService& modal)
{
    for (const LineCheck& c : checks) {
        if (c.fails) {
            modal.inform(c.message, "Message");
            return c.focus;
        }
    }
    return EntryField::None;
}

LineCheck tooLargeCheck(double value, const char* what, EntryField focus)
{
    if (fitsCurrency(value))
        return {false, {}, focus};
    return {true, tooLargeMessage(what), focus};
}

LineCheck unstorableTextCheck(std::string_view text, EntryField focus)
{
    if (unstorableCharacters(text).empty())
        return {false, {}, focus};
    return {true, unstorableTextMessage(text), focus};
}

LineCheck notPlainNumberCheck(std::string_view text, const char* what, EntryField focus, const char* example,
                              bool plural)
{
    if (IsPlainNumber(text))
        return {false, {}, focus};
    return {true, notPlainNumberMessage(what, example, plural), focus};
}

BatchLine chosenItems(const EntrySession& session)
{
    BatchLine slot;
    slot.employeeNo = static_cast<std::int16_t>(session.employeeNo);
    slot.clientNo = static_cast<std::int16_t>(session.clientNo);
    slot.categoryNo = static_cast<std::int16_t>(session.categoryNo);
    slot.jobNo = static_cast<std::int16_t>(session.jobNo);
    return slot;
}

} // namespace horavia
