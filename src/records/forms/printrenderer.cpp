#include "printrenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <optional>
#include <vector>

#include "formkit.h"

namespace horavia {
namespace {

// Printer errors keep the numbers users of the old program would recognise.
constexpr int kPrinterError = 482;

QFont toQFont(const PrintFont& f, QPaintDevice* device)
{
    QFont font(qs(f.name));
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    return QFont(font, device);
}

// One run placed on its page, in device pixels from the printable area's top-left corner.
struct PlacedRun {
    QPointF baseline;
    QString text;
    QFont font;
    double xScale = 1.0; // below 1: drawn narrower, from the baseline's start
};

// Never narrower than this: a figure squeezed further would be no easier to read than one
// that overlaps its neighbour.
constexpr double kNarrowest = 0.5;

struct PlacedPage {
    std::vector<PlacedRun> runs;
};

// Where every run of the document falls at the layout's own size, and how far right and
// down the document reaches.
std::vector<PlacedPage> placeRuns(const PrintDocument& document, QPrinter& printer, QSizeF& extent)
{
    const double pxPerTwip = printer.resolution() / 1440.0;
    std::vector<PlacedPage> pages;
    pages.reserve(document.pages.size());
    extent = QSizeF(0, 0);
    for (const PrintPage& page : document.pages) {
        PlacedPage& placed = pages.emplace_back();
        double y = 0;
        for (const PrintLine& line : page.lines) {
            const QFont lineFont = toQFont(line.font, &printer);
            double height = QFontMetricsF(lineFont, &printer).height();
            double ascent = QFontMetricsF(lineFont, &printer).ascent();
            for (const PrintRun& run : line.runs) {
                const QFontMetricsF fm(toQFont(run.font, &printer), &printer);
                height = std::max(height, fm.height());
                ascent = std::max(ascent, fm.ascent());
            }
            double previousEnd = 0;
            std::optional<double> inkEnd; // where the last run with text ended
            for (const PrintRun& run : line.runs) {
                const QFont font = toQFont(run.font, &printer);
                const QFontMetricsF fm(font, &printer);
                const QString text = qs(run.text);
                double x = previousEnd;
                if (run.unit == PrintRun::Unit::Twips)
                    x = run.position * pxPerTwip;
                else if (run.unit == PrintRun::Unit::Column)
                    x = std::max(0, run.position - 1) * fm.averageCharWidth();
                double width = fm.horizontalAdvance(text);
                double xScale = 1.0;
                if (run.align == PrintRun::Align::Right) {
                    const double rightEdge = x;
                    x -= width;
                    // A space's width clear of the text before it, or the two would read as one.
                    if (run.keepClear && inkEnd && width > 0) {
                        const double room = rightEdge - (*inkEnd + fm.horizontalAdvance(QLatin1Char(' ')));
                        if (room < width) {
                            xScale = std::max(kNarrowest, room / width);
                            width *= xScale;
                            x = rightEdge - width;
                        }
                    }
                }
                placed.runs.push_back(PlacedRun{QPointF(x, y + ascent), text, font, xScale});
                previousEnd = x + width;
                if (!text.isEmpty()) {
                    inkEnd = previousEnd;
                    extent.setWidth(std::max(extent.width(), previousEnd));
                }
            }
            y += height;
        }
        extent.setHeight(std::max(extent.height(), y));
    }
    return pages;
}

} // namespace

PrintOutcome renderDocument(const PrintDocument& document, QPrinter& printer)
{
    printer.setDocName(qs(document.title));
    printer.setPageOrientation(document.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QSizeF extent;
    const std::vector<PlacedPage> pages = placeRuns(document, printer, extent);
    // Layouts are fixed in twips for the paper they were drawn for. On a narrower or shorter
    // printable area (US Letter against A4, wide margins) the whole page is drawn smaller,
    // in proportion, so no column or page number falls off the paper; the layout stays as it is.
    const QRectF printable = printer.pageLayout().paintRectPixels(printer.resolution());
    double scale = 1.0;
    if (extent.width() > printable.width() && extent.width() > 0)
        scale = printable.width() / extent.width();
    if (extent.height() > printable.height() && extent.height() > 0)
        scale = std::min(scale, printable.height() / extent.height());

    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome{false, kPrinterError, "Printer error"};
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0 && !printer.newPage()) {
            painter.end();
            return PrintOutcome{false, kPrinterError, "Printer error"};
        }
        painter.resetTransform();
        painter.scale(scale, scale);
        for (const PlacedRun& run : pages[p].runs) {
            painter.setFont(run.font);
            if (run.xScale == 1.0) {
                painter.drawText(run.baseline, run.text);
                continue;
            }
            painter.save();
            painter.translate(run.baseline);
            painter.scale(run.xScale, 1.0);
            painter.drawText(QPointF(0, 0), run.text);
            painter.restore();
        }
    }
    painter.end();
    return PrintOutcome{true, 0, {}};
}

PrintOutcome printToPdf(const PrintDocument& document, const QString& path, const std::optional<QPageSize>& pageSize)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (pageSize)
        printer.setPageSize(*pageSize);
    return renderDocument(document, printer);
}

} // namespace horavia
