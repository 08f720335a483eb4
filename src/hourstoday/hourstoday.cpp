/*
 * Holds the data behind one opening of the hours-today window: the chosen entry file, the selected
 * day, and the employees with their hours for that day. Opening chooses the file and reads names
 * and totals in one pass; stepping, showing an employee's lines and refreshing then read that file
 * again. Results arrive in locals and are moved into the members only after the read has
 * succeeded, so a failed step or refresh leaves names and hours as they were. The hours are built
 * from the same names as the employee list, which keeps the two in step.
 */
#include "hourstoday.h"

#include <limits>
#include <utility>

#include "records/clock.h"
#include "records/formhelpers.h"
#include "records/records.h"
#include "records/startup.h"

namespace horavia {

// A start-up file skips both the dialog and the extension check below.
std::optional<std::filesystem::path> ChooseEntryFile(const ProgramState& state, ModalService& modal,
                                                     std::string& previous)
{
    if (auto startUpFile = startUpEntryFile(state))
        return startUpFile;

    FileDialogRequest request = entryFileDialog(state, "Open timesheet file");
    request.fileMustExist = true;
    // Ends only by a cancel or by a name with the right extension; a rejected name is offered
    // again on the next round.
    for (;;) {
        request.initialName = previous;
        std::optional<std::string> chosen = modal.openFile(request);
        if (!chosen)
            return std::nullopt;
        // Completed before it is stored and tested, so the dialog reopens with the name in the
        // form that was rejected.
        chosen = completedEntryFileName(*chosen);
        previous = *chosen;
        if (hasEntryFileExtension(*chosen)) {
            // Going through char8_t makes the path read the bytes as UTF-8; a plain std::string
            // would be taken in the platform's narrow encoding, which can garble accented names on
            // Windows.
            const std::u8string utf8(chosen->begin(), chosen->end());
            return std::filesystem::path(utf8);
        }
        modal.message(
            {"Invalid file type.", "Missing or incorrect file extension", MsgIcon::Exclamation, MsgButtons::Ok, 0});
    }
}

MessageRequest ReadFailureMessage(FileStatus status, const std::string& error, const std::filesystem::path& file)
{
    // The error_code overload does not throw for a path it cannot resolve; the name as given is
    // shown instead.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    const std::string named = "\r\rFile: " + displayPath(ec ? file : full);
    if (status == FileStatus::InUse)
        return {"File being used by another user. Try again in a few moments" + named, "Message",
                MsgIcon::Information, MsgButtons::Ok, 0};
    return {"The timesheet file could not be read." + named + "\r" + error, "Message", MsgIcon::Exclamation,
            MsgButtons::Ok, 0};
}

namespace {

MessageRequest TooLargeMessage()
{
    return {kTotalTooLarge, "Message", MsgIcon::Exclamation, MsgButtons::Ok, 0};
}

} // namespace

void HoursTodaySession::open(const ProgramState& state, ModalService& modal, const Clock& clock)
{
    const Date now = clock.today();
    m_dateText = dateToDdmmyyyy(now);
    // The two dates part later: stepping moves m_selected, while m_today keeps deciding who counts
    // as recently active.
    m_today = m_selected = dateToCurrency(now);
    // Cleared before the dialog, so a cancel or a failed read cannot leave an earlier opening's
    // employees behind.
    m_employees.clear();
    m_hours.clear();
    m_hasGrid = false;
    m_recordCount = 0;

    m_file = ChooseEntryFile(state, modal, m_dialogName);
    if (!m_file)
        return;
    // One read gives both the list and today's totals.
    ActiveEmployees active;
    DaySums todays(m_today);
    {
        // The inner scope ends the busy state before any message box can appear.
        BusyGuard busy(modal);
        active = ListActiveEmployees(*m_file, m_today, &todays);
    }
    if (active.status != FileStatus::Ok) {
        modal.message(ReadFailureMessage(active.status, active.error, *m_file));
        return;
    }
    m_recordCount = active.recordCount;
    // An empty file stays chosen although no grid is shown, so a later refresh can pick up its
    // first records.
    if (m_recordCount == 0)
        return;
    auto hours = todays.hoursFor(active.names);
    if (!hours) {
        // As for a file that cannot be read: no employees rather than a wrong figure.
        modal.message(TooLargeMessage());
        return;
    }
    m_hasGrid = true;
    m_employees = std::move(active.names);
    m_hours = std::move(*hours);
}

bool HoursTodaySession::computeTotals(ModalService& modal)
{
    // Without a grid there is nothing to total; reporting success lets the date still move.
    if (!m_hasGrid)
        return true;
    DayTotals totals;
    {
        BusyGuard busy(modal);
        // Every record the file holds now: totals kept from an earlier count would leave out
        // lines posted since and disagree with the detail, which reads them all.
        totals = ComputeDayTotals(*m_file, std::numeric_limits<std::int64_t>::max(), m_selected, m_employees);
    }
    if (totals.status != FileStatus::Ok) {
        modal.message(totals.tooLarge ? TooLargeMessage() : ReadFailureMessage(totals.status, totals.error, *m_file));
        return false;
    }
    m_hours = std::move(totals.hours);
    return true;
}

void HoursTodaySession::step(std::string dateText, ModalService& modal)
{
    const std::string before = std::exchange(m_dateText, std::move(dateText));
    // The new date goes in first because computeTotals reads m_selected; the old pair is kept to
    // be put back.
    const Currency selectedBefore = std::exchange(m_selected, DateNumber(m_dateText));
    // Totals that could not be read would show another day's figures under the new date.
    if (!computeTotals(modal)) {
        m_dateText = before;
        m_selected = selectedBefore;
    }
}

std::optional<DayDetail> HoursTodaySession::detail(std::size_t index, ModalService& modal)
{
    if (!m_file || index >= m_employees.size())
        return std::nullopt;
    DayDetail detail;
    {
        BusyGuard busy(modal);
        detail = ListDayDetail(*m_file, m_selected, m_employees[index]);
    }
    if (detail.status != FileStatus::Ok) {
        modal.message(ReadFailureMessage(detail.status, detail.error, *m_file));
        return std::nullopt;
    }
    m_recordCount = detail.recordCount;
    // If the totals fail, the lines just read are dropped too, since the grid would no longer
    // match them.
    if (!computeTotals(modal))
        return std::nullopt;
    return detail;
}

void HoursTodaySession::refresh(ModalService& modal)
{
    if (!m_file)
        return;
    ActiveEmployees active;
    // The sums follow the selected day but the list follows m_today, so looking at an older day
    // does not change who is listed.
    DaySums sums(m_selected);
    {
        BusyGuard busy(modal);
        active = ListActiveEmployees(*m_file, m_today, &sums);
    }
    if (active.status != FileStatus::Ok) {
        modal.message(ReadFailureMessage(active.status, active.error, *m_file));
        return;
    }
    auto hours = sums.hoursFor(active.names);
    if (!hours) {
        modal.message(TooLargeMessage());
        return;
    }
    m_recordCount = active.recordCount;
    // Refreshing can turn the grid on or off: 0 records hides it, 1 or more shows it.
    m_hasGrid = m_recordCount > 0;
    m_employees = std::move(active.names);
    m_hours = std::move(*hours);
}

} // namespace horavia
