#pragma once
// The program's own pictures, drawn rather than shipped: the window icon and the
// background picture of the main window.

#include <QIcon>
#include <QPixmap>

namespace horavia {

QIcon programIcon();
QPixmap splashPicture(const QSize& size);

} // namespace horavia
