// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon at the sizes given, as the desktop's icon theme lays them out:
// <directory>/hicolor/<side>x<side>/apps/<name>.png. Run by the build; needs no display.
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/icon.h"

// Exits with 2 for bad arguments and 1 for a failed write. Sizes are checked one at a time, so a
// bad size late in the list stops the run after the icons before it are written.
int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DIRECTORY NAME SIDE...\n", argv[0]);
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long side = std::strtol(argv[i], &end, 10);
        // The first test catches text with no digits, the second catches a tail as in "48px". A
        // number too big for long comes back as the largest long and fails the upper bound.
        if (end == argv[i] || *end != '\0' || side < 16 || side > 1024) {
            std::fprintf(stderr, "%s: not an icon size: %s\n", argv[0], argv[i]);
            return 2;
        }
        const QString apps = QStringLiteral("%1/hicolor/%2x%2/apps").arg(directory).arg(side);
        const QString file = QStringLiteral("%1/%2.png").arg(apps, name);
        // mkpath also succeeds when the directory is already there, so a repeated run works.
        if (!QDir().mkpath(apps) ||
            !sorvanta::trace_image(static_cast<int>(side), sorvanta::main_icon_ink(),
                                   sorvanta::main_icon_background())
                 .save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
