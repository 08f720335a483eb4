#pragma once
// The program's own pictures, drawn rather than shipped: the window icon and the
// background picture of the main window; and the icon's files for a desktop's icon theme.

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace horavia {

QIcon programIcon();
// One size of the program icon, transparent around the clock.
QImage programIconImage(int side);
// The same icon as an SVG document of the given side, for scalable icon themes.
QByteArray programIconSvg(int side);
QPixmap splashPicture(const QSize& size);

} // namespace horavia
