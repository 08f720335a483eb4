#pragma once
// The Reports window's layout: each control's place as fractions of the window's inner
// width and height, applied on every resize while the main window is maximised.

#include <optional>
#include <string>
#include <vector>

namespace horavia {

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

struct LayoutRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// Where one control goes in a window of inner size width x height, given its current
// geometry.
LayoutRect placeControl(const LayoutRule& rule, int width, int height, const LayoutRect& current);

} // namespace horavia
