#pragma once
// Printouts as data: pages of lines, each line a set of text runs placed horizontally
// in twips or in print columns (average character widths of the run's font). The one
// renderer turns this into printer or PDF output.

#include <string>
#include <vector>

namespace horavia {

constexpr int kTwipsPerInch = 1440;

struct PrintFont {
    std::string name = "Arial";
    double size = 10.0; // points
    bool bold = false;
    friend bool operator==(const PrintFont&, const PrintFont&) = default;
};

struct PrintRun {
    // After: starts where the line's previous run ended (labels and values of differing
    // fonts printed one after the other); `position` is not used.
    enum class Unit { Twips, Column, After };
    // Right: the text ends where `position` begins, so columns of figures line up in
    // proportional fonts.
    enum class Align { Left, Right };
    Unit unit = Unit::Twips;
    int position = 0; // twips from the left margin, or 1-based print column
    std::string text;
    PrintFont font;
    Align align = Align::Left;
    // Figures: a right-aligned text that would run into the text before it on its line is
    // drawn narrower, at its height, so a sum of any size reads whole at its right edge.
    bool keepClear = false;
    friend bool operator==(const PrintRun&, const PrintRun&) = default;
};

// One printed line; a line without runs is a blank line in `font`'s height.
struct PrintLine {
    std::vector<PrintRun> runs;
    PrintFont font;
};

struct PrintPage {
    std::vector<PrintLine> lines;
};

struct PrintDocument {
    std::string title; // the print job's name
    bool landscape = false;
    std::vector<PrintPage> pages;
};

// Builders keep layout code short.
inline PrintRun runAt(int twips, std::string text, PrintFont font = {})
{
    return PrintRun{PrintRun::Unit::Twips, twips, std::move(text), std::move(font)};
}
inline PrintRun runAtColumn(int column, std::string text, PrintFont font = {})
{
    return PrintRun{PrintRun::Unit::Column, column, std::move(text), std::move(font)};
}
// Continues the line right after the previous run.
inline PrintRun runAfter(std::string text, PrintFont font = {})
{
    return PrintRun{PrintRun::Unit::After, 0, std::move(text), std::move(font)};
}
// Right-aligned so that the text's last character fills print column `lastColumn`.
inline PrintRun runEndingAtColumn(int lastColumn, std::string text, PrintFont font = {})
{
    PrintRun run{PrintRun::Unit::Column, lastColumn + 1, std::move(text), std::move(font), PrintRun::Align::Right};
    run.keepClear = true;
    return run;
}
// A figure as one text ending at `rightEdge` twips, so it reads and copies as one number.
inline PrintRun runEndingAt(int rightEdge, std::string text, PrintFont font = {})
{
    PrintRun run{PrintRun::Unit::Twips, rightEdge, std::move(text), std::move(font), PrintRun::Align::Right};
    run.keepClear = true;
    return run;
}

} // namespace horavia
