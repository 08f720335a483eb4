#include "printrenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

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

} // namespace

PrintOutcome renderDocument(const PrintDocument& document, QPrinter& printer)
{
    printer.setDocName(qs(document.title));
    printer.setPageOrientation(document.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome{false, kPrinterError, "Printer error"};

    const double pxPerTwip = printer.resolution() / 1440.0;
    for (std::size_t p = 0; p < document.pages.size(); ++p) {
        if (p > 0 && !printer.newPage()) {
            painter.end();
            return PrintOutcome{false, kPrinterError, "Printer error"};
        }
        double y = 0;
        for (const PrintLine& line : document.pages[p].lines) {
            const QFont lineFont = toQFont(line.font, &printer);
            double height = QFontMetricsF(lineFont, &printer).height();
            double ascent = QFontMetricsF(lineFont, &printer).ascent();
            for (const PrintRun& run : line.runs) {
                const QFontMetricsF fm(toQFont(run.font, &printer), &printer);
                height = std::max(height, fm.height());
                ascent = std::max(ascent, fm.ascent());
            }
            double previousEnd = 0;
            for (const PrintRun& run : line.runs) {
                const QFont font = toQFont(run.font, &printer);
                const QFontMetricsF fm(font, &printer);
                const QString text = qs(run.text);
                double x = previousEnd;
                if (run.unit == PrintRun::Unit::Twips)
                    x = run.position * pxPerTwip;
                else if (run.unit == PrintRun::Unit::Column)
                    x = std::max(0, run.position - 1) * fm.averageCharWidth();
                const double width = fm.horizontalAdvance(text);
                if (run.align == PrintRun::Align::Right)
                    x -= width;
                painter.setFont(font);
                painter.drawText(QPointF(x, y + ascent), text);
                previousEnd = x + width;
            }
            y += height;
        }
    }
    painter.end();
    return PrintOutcome{true, 0, {}};
}

PrintOutcome printToPdf(const PrintDocument& document, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return renderDocument(document, printer);
}

} // namespace horavia
