#pragma once
// What the timesheet and invoice forms share: the batch of up to thirteen lines with the
// rows its panel shows, the form's chosen numbers and date, and the ordered line checks.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datebox.h"
#include "records/currency.h"

namespace horavia {

class ModalService;

constexpr int kBatchSlots = 13;

// One row of the batch panel as shown. `first` is the client (timesheet) or employee
// (invoice) item text; `shown` is the "Hrs" or "Value" cell. The comment cell stays
// editable, and what it holds at posting time is what is posted.
struct PanelRow {
    std::string first;
    std::string category;
    std::string job;
    std::string comment;
    std::string shown;
    // The amount behind `shown` as the entry file will hold it (hours, or the invoiced
    // value); the total is summed from these.
    Currency held = {};
    bool empty() const { return first.empty() && category.empty() && job.empty() && comment.empty() && shown.empty(); }
};

// What a line slot holds besides its panel row.
struct BatchLine {
    std::int16_t employeeNo = 0;
    std::int16_t clientNo = 0;
    std::int16_t categoryNo = 0;
    std::int16_t jobNo = 0;
    Currency hours;
    Currency rate;
    Currency charge;
};

enum class BatchState { Empty, Collecting, Full };

class EntryBatch {
public:
    int count() const { return m_count; }
    BatchState state() const;

    // Slots and rows are numbered 1 to 13.
    const BatchLine& line(int n) const { return m_lines.at(static_cast<std::size_t>(n - 1)); }
    const PanelRow& row(int n) const { return m_rows.at(static_cast<std::size_t>(n - 1)); }
    void setComment(int n, std::string comment) { m_rows.at(static_cast<std::size_t>(n - 1)).comment = std::move(comment); }

    // Fills the slot after the last line still held, and its row; returns its number.
    // Refused (0) when the batch is full.
    int add(const BatchLine& line, const PanelRow& row);
    // A posted line leaves the batch; its row stays on show until the batch is emptied.
    void removeLast();
    // Every slot and every row emptied.
    void clear();

    // The first line whose comment (as its cell shows it now) the entry file cannot hold
    // as typed; 0 when every comment can be stored.
    int firstUnstorableComment() const;

    // The total under the "Hrs" or "Value" column: the rows' held amounts summed exactly
    // and shown as the reports show a total ("###0.00"), so three 20-minute lines make
    // 1.00 here as in the report; empty while no cell shows anything.
    std::string total() const;

private:
    std::array<BatchLine, kBatchSlots> m_lines{};
    std::array<PanelRow, kBatchSlots> m_rows{};
    int m_count = 0;
};

// The controls a check or an operation sends the focus to.
enum class EntryField {
    None,
    DateBox,
    EmployeeChooser,
    ClientChooser,
    CategoryChooser,
    HoursBox,
    MinutesBox,
    CommentBox,
    RateBox,
    AmountBox,
};

// The form's own state: numbers of the chosen items, the date box, the batch.
struct EntrySession {
    DateBox date;
    int employeeNo = 0;
    int clientNo = 0;
    int categoryNo = 0;
    int jobNo = 0;
    Currency employeeRate; // timesheet only
    EntryBatch batch;
};

// A slot carrying the items chosen in the session; the caller adds time and money.
BatchLine chosenItems(const EntrySession& session);

struct LineCheck {
    bool fails;
    std::string message;
    EntryField focus;
};
// The first failing check is shown ("Message", information icon) and its focus target
// returned; EntryField::None when every check passes.
EntryField firstFailingCheck(const std::vector<LineCheck>& checks, ModalService& modal);

// The checks every line passes besides the form's own: a value it holds must fit a
// Currency, and a text it holds must be storable as typed. `fails` stays false for the rest.
LineCheck tooLargeCheck(double value, const char* what, EntryField focus);
LineCheck unstorableTextCheck(std::string_view text, EntryField focus);
// A number box holding more than one plain number ("45,50", "45.5045.50", "12abc") is
// refused rather than read as its leading part.
LineCheck notPlainNumberCheck(std::string_view text, const char* what, EntryField focus, const char* example = "45.50",
                              bool plural = false);

struct AddLineResult {
    bool added = false;
    EntryField focus = EntryField::None;
};

} // namespace horavia
