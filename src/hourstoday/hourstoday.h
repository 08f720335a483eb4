#pragma once
// Hours posted today: per-employee hours of one day for the recently active employees of
// an entry file, and the lines behind one employee's total. Toolkit-free; the window in
// forms/ shows what an HoursTodaySession holds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "daysteps.h"
#include "daytotals.h"
#include "records/modal.h"
#include "records/programstate.h"

namespace horavia {

class Clock;

// The start-up entry file when one was chosen; otherwise the open dialog, asked again
// (with the rejected name) until the name ends in ".hvt" or the user cancels.
// `previous` is the dialog's file name, kept for the window's lifetime.
std::optional<std::filesystem::path> ChooseEntryFile(const ProgramState& state, ModalService& modal,
                                                     std::string& previous);

// The message for a read that failed: the "in use" text, or the failure itself.
MessageRequest ReadFailureMessage(FileStatus status, const std::string& error, const std::filesystem::path& file);

// What the window holds while it is open.
class HoursTodaySession {
public:
    // The opening: today from the clock, the file choice, the active employees and their
    // totals for today. Failures are told through `modal` and leave no employees.
    void open(const ProgramState& state, ModalService& modal, const Clock& clock);

    // One day back or forward, then the totals of the new day, read from the whole file as
    // it is now (another machine may have posted since). When the totals cannot be read
    // the user is told and the date stays.
    void stepBack(ModalService& modal) { step(StepDayBack(m_dateText), modal); }
    void stepForward(ModalService& modal) { step(StepDayForward(m_dateText), modal); }

    // The lines behind employee `index` (into employees()) on the selected date, with the
    // totals read again in the same moment, so that the grid agrees with the detail.
    // Nothing when the file cannot be read (the user has been told).
    std::optional<DayDetail> detail(std::size_t index, ModalService& modal);

    // Refresh (F5): the active employees and the selected day's totals read afresh. On a
    // failure the user is told and what was shown stays.
    void refresh(ModalService& modal);

    const std::string& dateText() const { return m_dateText; }
    Currency today() const { return m_today; }
    Currency selectedDate() const { return m_selected; }
    std::int64_t recordCount() const { return m_recordCount; }
    const std::optional<std::filesystem::path>& entryFile() const { return m_file; }
    // The grid's headings and rows are shown only when the file was read and holds records.
    bool hasGrid() const { return m_hasGrid; }
    const std::vector<std::string>& employees() const { return m_employees; } // as stored
    const std::vector<std::string>& hours() const { return m_hours; }

private:
    void step(std::string dateText, ModalService& modal);
    bool computeTotals(ModalService& modal);

    std::string m_dateText;
    Currency m_today;
    Currency m_selected;
    std::optional<std::filesystem::path> m_file;
    std::string m_dialogName;
    std::int64_t m_recordCount = 0;
    bool m_hasGrid = false;
    std::vector<std::string> m_employees;
    std::vector<std::string> m_hours;
};

} // namespace horavia
