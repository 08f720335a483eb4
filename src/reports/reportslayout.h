#pragma once
// The Reports window's layout: each control's place as fractions of the window's inner
// width and height, applied on every resize while the main window is maximised.

#include <optional>
#include <string>
#include <vector>

namespace horavia::reports {

struct LayoutRule {
    const char* control; // object name
    double left;
    double top;
    std::optional<double> width; // nothing: the control keeps its own
    std::optional<double> height;
};

const std::vector<LayoutRule>& reportsLayout();

// The control name of the summaries' progress panel in the layout table.
constexpr const char* kProgressPanelName = "Frame1";

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where one control goes in a window of inner size width x height, given its current
// geometry.
Rect placeControl(const LayoutRule& rule, int width, int height, const Rect& current);

} // namespace horavia::reports
