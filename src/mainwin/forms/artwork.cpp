#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace horavia {
namespace {

// A clock face with its hands at ten past ten, the clockmaker's resting time.
void drawClock(QPainter& p, const QPointF& centre, qreal radius, const QColor& rim)
{
    QRadialGradient face(centre, radius);
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(1, QColor(226, 236, 246));
    p.setBrush(face);
    p.setPen(QPen(rim, radius * 0.08));
    p.drawEllipse(centre, radius, radius);

    for (int i = 0; i < 12; ++i) {
        const qreal a = i * M_PI / 6;
        const qreal inner = radius * (i % 3 == 0 ? 0.72 : 0.8);
        p.setPen(QPen(rim, radius * (i % 3 == 0 ? 0.06 : 0.03), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(qSin(a), -qCos(a)) * inner, centre + QPointF(qSin(a), -qCos(a)) * radius * 0.88);
    }
    auto hand = [&](qreal turns, qreal length, qreal width, const QColor& colour) {
        const qreal a = turns * 2 * M_PI;
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, centre + QPointF(qSin(a), -qCos(a)) * length);
    };
    hand((10 + 10.0 / 60) / 12, radius * 0.5, radius * 0.09, QColor(30, 52, 84));
    hand(10.0 / 60, radius * 0.74, radius * 0.06, QColor(30, 52, 84));
    p.setBrush(QColor(214, 96, 52));
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, radius * 0.08, radius * 0.08);
}

// A ruled time sheet, slightly turned, with a few filled lines.
void drawSheet(QPainter& p, const QRectF& r)
{
    p.save();
    p.translate(r.center());
    p.rotate(-6);
    const QRectF sheet(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(sheet.translated(5, 6), 6, 6);
    p.setBrush(QColor(253, 252, 247));
    p.setPen(QPen(QColor(190, 198, 210), 1));
    p.drawRoundedRect(sheet, 6, 6);

    const qreal top = sheet.top() + sheet.height() * 0.18;
    const qreal step = sheet.height() * 0.1;
    p.setPen(QPen(QColor(48, 131, 191), 2));
    p.drawLine(QPointF(sheet.left() + 12, top - step * 0.45), QPointF(sheet.right() - 12, top - step * 0.45));
    const qreal widths[] = {0.62, 0.48, 0.7, 0.4, 0.56, 0.3};
    for (int i = 0; i < 7; ++i) {
        const qreal y = top + i * step;
        p.setPen(QPen(QColor(214, 222, 232), 1));
        p.drawLine(QPointF(sheet.left() + 12, y), QPointF(sheet.right() - 12, y));
        if (i < 6) {
            p.setPen(QPen(QColor(120, 134, 156), 3, Qt::SolidLine, Qt::RoundCap));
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
    p.fillRect(all, sky);

    const qreal w = all.width(), h = all.height();
    drawSheet(p, QRectF(w * 0.08, h * 0.12, w * 0.48, h * 0.66));
    drawClock(p, QPointF(w * 0.68, h * 0.42), qMin(w, h) * 0.26, QColor(48, 131, 191));

    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(qRound(h * 0.11));
    title.setBold(true);
    title.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(title);
    p.setPen(QColor(30, 52, 84));
    const QRectF band(0, h * 0.8, w, h * 0.16);
    p.drawText(band, Qt::AlignCenter, QStringLiteral("Horavia"));

    p.setPen(QPen(QColor(48, 131, 191), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(all.adjusted(1.5, 1.5, -1.5, -1.5));
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = side * 0.44;
        drawClock(p, QPointF(side / 2.0, side / 2.0), r, QColor(48, 131, 191));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace horavia
