#pragma once
// Qt halves of the shared form helpers, and string conversions between the logic
// layer (UTF-8 std::string) and Qt.

#include <QString>
#include <string>
#include <string_view>

class QWidget;
class QLabel;

namespace horavia {

inline QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string ss(const QString& s)
{
    return s.toStdString();
}

// Places a window a little above and left of the screen's centre.
void CentreForm(QWidget* window);

// Return in any of these controls moves the focus on as Tab would, and the control
// never sees the Return.
void EnterAsTab(QWidget* control);

// Selects the whole text of the focused control so that typing replaces it.
void SelectAllText(QWidget* focused);

// Gives a control its label's text as accessible name and makes the label its buddy.
void labelFor(QLabel* label, QWidget* control);

} // namespace horavia
