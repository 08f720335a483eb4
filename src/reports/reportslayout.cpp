/*
 * Holds the Reports window's layout as a table of fractions and works out whole coordinates from
 * it. reportsLayout supplies the rules, and placeControl applies one of them to a given window
 * size without keeping anything between calls.
 */
#include "reportslayout.h"

#include <cmath>

namespace horavia {

const std::vector<LayoutRule>& reportsLayout()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid. The
    // progress panel's place falls inside Grid1's area, which spans 0.2 to 0.8 of the height.
    static const std::vector<LayoutRule> table = {
        {"Label3", 0.05, 0.01, {}, {}},
        {"Label4", 0.2, 0.01, {}, {}},
        {"Label5", 0.35, 0.01, {}, {}},
        {"Label6", 0.5, 0.01, {}, {}},
        {"Combo1", 0.05, 0.04, {}, {}},
        {"Combo2", 0.2, 0.04, {}, {}},
        {"Combo3", 0.35, 0.04, {}, {}},
        {"Combo4", 0.5, 0.04, {}, {}},
        {"Label1", 0.05, 0.09, {}, {}},
        {"Label2", 0.2, 0.09, {}, {}},
        {"CmdReport", 0.7, 0.09, 0.1, 0.05},
        {"CmdPrint", 0.85, 0.09, 0.1, 0.05},
        {"CmdPreview", 0.85, 0.145, 0.1, 0.04},
        {"Text1", 0.05, 0.12, {}, {}},
        {"Text2", 0.2, 0.12, {}, {}},
        {"chkIgnoreInvoices", 0.35, 0.12, {}, {}},
        {"chkInvoices", 0.5, 0.12, {}, {}},
        {"Label9", 0.05, 0.17, {}, {}},
        {"Grid1", 0.05, 0.2, 0.9, 0.6},
        {kProgressPanelName, 0.3, 0.65, {}, {}},
        {"ProgressBar1", 0.05, 0.82, 0.9, {}},
        {"chkTag", 0.6, 0.88, {}, {}},
        {"Command1", 0.05, 0.9, 0.1, 0.05},
        {"Command2", 0.25, 0.9, 0.1, 0.05},
        {"CmdSummaryPreview", 0.25, 0.852, 0.1, 0.04},
        {"Command3", 0.45, 0.9, 0.1, 0.05},
        {"cmdExport", 0.62, 0.9, 0.1, 0.05},
        {"CmdExit", 0.85, 0.9, 0.1, 0.05},
    };
    return table;
}

LayoutRect placeControl(const LayoutRule& rule, int width, int height, const LayoutRect& current)
{
    // Rounds to the nearest whole number: in a window 1001 wide CmdReport's left is 0.7 * 1001 =
    // 700.7, so 701, where a plain cast would give 700.
    const auto scaled = [](double fraction, int size) { return static_cast<int>(std::lround(fraction * size)); };
    return LayoutRect{scaled(rule.left, width), scaled(rule.top, height),
                      rule.width ? scaled(*rule.width, width) : current.width,
                      rule.height ? scaled(*rule.height, height) : current.height};
}

} // namespace horavia
