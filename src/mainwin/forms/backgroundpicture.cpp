#include "backgroundpicture.h"

#include <QPainter>

#include "artwork.h"

namespace horavia {

BackgroundPicture::BackgroundPicture(QWidget* parent) : QWidget(parent), m_picture(splashPicture(QSize(420, 300)))
{
    setObjectName(QStringLiteral("frmImage"));
    setAccessibleName(QStringLiteral("Horavia"));
    setFixedSize(m_picture.size());
    setCursor(Qt::CrossCursor);
}

void BackgroundPicture::paintEvent(QPaintEvent*)
{
    // Drawn directly: a disabled label would grey the picture out.
    QPainter p(this);
    p.drawPixmap(rect(), m_picture);
}

} // namespace horavia
