/*
 * Paints the clock and the time sheet with QPainter and writes the clock out as SVG text.
 * clockShapes works out the clock's geometry and colours as plain data; drawClock paints that data
 * and programIconSvg prints it, so a change there shows alike in the icon, the splash picture and
 * the SVG. Callers turn antialiasing on before drawing. drawSheet restores the painter when done,
 * while drawClock leaves its last pen and brush set.
 */
#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <vector>

namespace horavia {
namespace {

// A clock face with its hands at ten past ten, the clockmaker's resting time, as plain
// shapes: painted for the window icon and the background picture, and written out as SVG
// for a desktop's icon theme.
struct ClockStroke {
    QPointF from, to;
    qreal width;
    QColor colour;
};
struct ClockShapes {
    QPointF centre;
    qreal radius;
    QColor rim;
    qreal rimWidth;
    QColor faceInner, faceOuter; // radial gradient from the centre to the rim
    std::vector<ClockStroke> strokes; // round-capped: hour marks, then the hands
    qreal hubRadius;
    QColor hub;
};

// Every length is a fraction of the radius, so the clock keeps its proportions at any size.
ClockShapes clockShapes(const QPointF& centre, qreal radius, const QColor& rim)
{
    ClockShapes c{centre, radius, rim, radius * 0.08, QColor(255, 255, 255), QColor(226, 236, 246), {},
                  radius * 0.08, QColor(214, 96, 52)};
    // Gives the point at a distance from the centre, with turns counted clockwise from twelve
    // o'clock. The cosine is negated because y grows downwards: 0 turns points straight up and
    // 0.25 points right, to three o'clock.
    const auto along = [&](qreal turns, qreal length) {
        const qreal a = turns * 2 * M_PI;
        return centre + QPointF(qSin(a), -qCos(a)) * length;
    };
    for (int i = 0; i < 12; ++i) {
        // The marks at 12, 3, 6 and 9 are longer and thicker. With radius 100 they run from 72 to
        // 88 at width 6, the others from 80 to 88 at width 3.
        const bool quarter = i % 3 == 0;
        c.strokes.push_back({along(i / 12.0, radius * (quarter ? 0.72 : 0.8)), along(i / 12.0, radius * 0.88),
                             radius * (quarter ? 0.06 : 0.03), rim});
    }
    const QColor hands(30, 52, 84);
    // The hour hand stands a sixth of the way from ten to eleven: (10 + 1/6) / 12 is about 0.847
    // turns, or 305 degrees. The 10.0 matters, as 10 / 60 in integers would be 0.
    c.strokes.push_back({centre, along((10 + 10.0 / 60) / 12, radius * 0.5), radius * 0.09, hands});
    // Ten minutes is 10 / 60 of a turn, or 60 degrees.
    c.strokes.push_back({centre, along(10.0 / 60, radius * 0.74), radius * 0.06, hands});
    return c;
}

void drawClock(QPainter& p, const QPointF& centre, qreal radius, const QColor& rim)
{
    const ClockShapes c = clockShapes(centre, radius, rim);
    QRadialGradient face(c.centre, c.radius);
    face.setColorAt(0, c.faceInner);
    face.setColorAt(1, c.faceOuter);
    p.setBrush(face);
    p.setPen(QPen(c.rim, c.rimWidth));
    p.drawEllipse(c.centre, c.radius, c.radius);
    // Painted in stored order, so the hands lie over the hour marks; the hub comes last and covers
    // the point where the hands meet.
    for (const ClockStroke& s : c.strokes) {
        p.setPen(QPen(s.colour, s.width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(s.from, s.to);
    }
    p.setBrush(c.hub);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c.centre, c.hubRadius, c.hubRadius);
}

// The rim's pen is centred on the circle and adds half its width, 4% of the radius. On a side of
// 100 the clock reaches 45.76 from the centre, inside the 50 available.
constexpr qreal kIconRadius = 0.44; // of the icon's side
const QColor kIconRim(48, 131, 191);

// A ruled time sheet, slightly turned, with a few filled lines.
void drawSheet(QPainter& p, const QRectF& r)
{
    p.save();
    // With the origin moved to the middle of r, the rotation turns the sheet about its own centre.
    p.translate(r.center());
    p.rotate(-6);
    const QRectF sheet(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    p.setPen(Qt::NoPen);
    // The shadow goes first so that the sheet covers all but its lower right edges.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(sheet.translated(5, 6), 6, 6);
    p.setBrush(QColor(253, 252, 247));
    p.setPen(QPen(QColor(190, 198, 210), 1));
    p.drawRoundedRect(sheet, 6, 6);

    const qreal top = sheet.top() + sheet.height() * 0.18;
    const qreal step = sheet.height() * 0.1;
    p.setPen(QPen(QColor(48, 131, 191), 2));
    p.drawLine(QPointF(sheet.left() + 12, top - step * 0.45), QPointF(sheet.right() - 12, top - step * 0.45));
    // One width for each of the six filled rows. The loop draws seven rulings, and the i < 6 test
    // keeps the last one bare and the index inside this array.
    const qreal widths[] = {0.62, 0.48, 0.7, 0.4, 0.56, 0.3};
    for (int i = 0; i < 7; ++i) {
        const qreal y = top + i * step;
        p.setPen(QPen(QColor(214, 222, 232), 1));
        p.drawLine(QPointF(sheet.left() + 12, y), QPointF(sheet.right() - 12, y));
        if (i < 6) {
            p.setPen(QPen(QColor(120, 134, 156), 3, Qt::SolidLine, Qt::RoundCap));
            // The 80 keeps the entry clear of the short dash at the right, so the sheet must be
            // wider than that. On a 420 by 300 picture the sheet is 201.6 wide: the longest entry
            // is 121.6 * 0.7, about 85, and ends near 103, while the dash starts at 157.6.
            p.drawLine(QPointF(sheet.left() + 18, y - step * 0.35),
                       QPointF(sheet.left() + 18 + (sheet.width() - 80) * widths[i], y - step * 0.35));
            p.setPen(QPen(QColor(214, 96, 52), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(sheet.right() - 44, y - step * 0.35), QPointF(sheet.right() - 20, y - step * 0.35));
        }
    }
    p.restore();
}

} // namespace

QPixmap splashPicture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), QSizeF(size));

    QLinearGradient sky(all.topLeft(), all.bottomRight());
    sky.setColorAt(0, QColor(238, 244, 250));
    sky.setColorAt(1, QColor(196, 219, 238));
    // A new pixmap's contents are undefined, so this fill has to cover all of it.
    p.fillRect(all, sky);

    const qreal w = all.width(), h = all.height();
    // The sheet goes before the clock because they overlap: at 420 by 300 its unturned right edge
    // is at 235 and the clock's circle begins near 208.
    drawSheet(p, QRectF(w * 0.08, h * 0.12, w * 0.48, h * 0.66));
    drawClock(p, QPointF(w * 0.68, h * 0.42), qMin(w, h) * 0.26, QColor(48, 131, 191));

    QFont title(QStringLiteral("Sans Serif"));
    // The title follows the picture's height: 300 gives 33 pixels.
    title.setPixelSize(qRound(h * 0.11));
    title.setBold(true);
    title.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(title);
    p.setPen(QColor(30, 52, 84));
    const QRectF band(0, h * 0.8, w, h * 0.16);
    p.drawText(band, Qt::AlignCenter, QStringLiteral("Horavia"));

    p.setPen(QPen(QColor(48, 131, 191), 3));
    // Without this the hub brush left by drawClock would fill the rectangle and cover the whole
    // picture.
    p.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so the 3-wide frame lies wholly inside the picture.
    p.drawRect(all.adjusted(1.5, 1.5, -1.5, -1.5));
    return pixmap;
}

QImage programIconImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage is uninitialised; without the fill, stray pixels could show around the clock.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawClock(p, QPointF(side / 2.0, side / 2.0), side * kIconRadius, kIconRim);
    return image;
}

QIcon programIcon()
{
    QIcon icon;
    // Each size is painted afresh, not scaled down from a larger one.
    for (int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(programIconImage(side)));
    return icon;
}

QByteArray programIconSvg(int side)
{
    const ClockShapes c = clockShapes(QPointF(side / 2.0, side / 2.0), side * kIconRadius, kIconRim);
    // Up to six significant digits, with a point as decimal sign whatever the locale: a side of 32
    // gives the radius 14.08.
    const auto num = [](qreal v) { return QByteArray::number(v, 'g', 6); };
    // name() gives "#rrggbb" and drops any alpha, so the clock's colours need to be opaque.
    const auto colour = [](const QColor& q) { return q.name().toLatin1(); };
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(side) + "\" height=\"" +
                     num(side) + "\" viewBox=\"0 0 " + num(side) + ' ' + num(side) + "\">\n";
    // userSpaceOnUse makes the gradient read these numbers in the drawing's own coordinates, as
    // QRadialGradient does; the SVG default would take them as fractions of the circle's box.
    svg += "  <defs><radialGradient id=\"face\" gradientUnits=\"userSpaceOnUse\" cx=\"" + num(c.centre.x()) +
           "\" cy=\"" + num(c.centre.y()) + "\" r=\"" + num(c.radius) + "\"><stop offset=\"0\" stop-color=\"" +
           colour(c.faceInner) + "\"/><stop offset=\"1\" stop-color=\"" + colour(c.faceOuter) +
           "\"/></radialGradient></defs>\n";
    svg += "  <circle cx=\"" + num(c.centre.x()) + "\" cy=\"" + num(c.centre.y()) + "\" r=\"" + num(c.radius) +
           "\" fill=\"url(#face)\" stroke=\"" + colour(c.rim) + "\" stroke-width=\"" + num(c.rimWidth) + "\"/>\n";
    // SVG paints later elements on top, so the order matches drawClock: face, strokes, then the
    // hub.
    for (const ClockStroke& s : c.strokes)
        svg += "  <line x1=\"" + num(s.from.x()) + "\" y1=\"" + num(s.from.y()) + "\" x2=\"" + num(s.to.x()) +
               "\" y2=\"" + num(s.to.y()) + "\" stroke=\"" + colour(s.colour) + "\" stroke-width=\"" +
               num(s.width) + "\" stroke-linecap=\"round\"/>\n";
    svg += "  <circle cx=\"" + num(c.centre.x()) + "\" cy=\"" + num(c.centre.y()) + "\" r=\"" +
           num(c.hubRadius) + "\" fill=\"" + colour(c.hub) + "\"/>\n</svg>\n";
    return svg;
}

} // namespace horavia
