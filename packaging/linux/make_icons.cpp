// Writes the program icon into an icon-theme tree for the Linux package:
// <folder>/<side>x<side>/apps/horavia.png for each size and scalable/apps/horavia.svg.

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

#include "mainwin/forms/artwork.h"

// Draws with the program's own artwork functions, the PNG sizes first and the SVG last. It stops
// at the first file it cannot make with exit code 1, leaving those already written in place; a
// wrong argument count gives 2.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <icon theme folder>\n", argv[0]);
        return 2;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString apps = QStringLiteral("%1x%1/apps").arg(side);
        const QString file = theme.filePath(apps + QStringLiteral("/horavia.png"));
        if (!theme.mkpath(apps) || !horavia::programIconImage(side).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString file = theme.filePath(QStringLiteral("scalable/apps/horavia.svg"));
    QFile svg(file);
    // The flush brings a write error held back by buffering into this check; mkpath also succeeds
    // when the folder exists already.
    if (!theme.mkpath(QStringLiteral("scalable/apps")) || !svg.open(QIODevice::WriteOnly) ||
        svg.write(horavia::programIconSvg(256)) < 0 || !svg.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
