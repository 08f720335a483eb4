#pragma once
// The hours-today window: one day's hours per recently active employee, "-" and "+" to
// move the day, and a detail panel over the grid with one employee's lines of that day.

#include <QWidget>

#include "hourstoday/hourstoday.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace horavia {

class Shell;

class HoursTodayWindow : public QWidget {
public:
    explicit HoursTodayWindow(Shell& shell);

    // The opening: locks the menus, shows the window and reads the entry file.
    void open();
    const HoursTodaySession& session() const { return m_session; }

    // The grid's heading row is the table's header; the empty row under it is table row
    // 0, so employee i sits in table row i + 1.
    static constexpr int kFirstEmployeeRow = 1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDay();
    void showTotals();
    void step(bool forward);
    void openDetail(int tableRow);
    void closeDetail();
    void closeWindow();
    void refresh();

    Shell& m_shell;
    HoursTodaySession m_session;
    bool m_unloaded = false;

    QLineEdit* m_text1;
    QPushButton* m_minus;
    QPushButton* m_plus;
    QTableWidget* m_grid1;
    QPushButton* m_close;
    QPushButton* m_refresh;
    QGroupBox* m_frame1;
    QTableWidget* m_grid2;
    QPushButton* m_back;
};

// Opens the window as a child of the frame and returns it.
QWidget* openHoursToday(Shell& shell);

} // namespace horavia
