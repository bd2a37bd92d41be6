// scriva-shot: what a window on the X display shows, for the demo's
// screenshots and the end-to-end tests. Reads the screen like any screenshot
// tool; knows nothing of the program it looks at.
//
//   scriva-shot save WINDOW FILE.png               the window's content as PNG
//   scriva-shot pixel WINDOW X Y                   the colour at X,Y of the window (#rrggbb)
//   scriva-shot wait WINDOW X Y COLOUR [MS]        until X,Y shows COLOUR (each channel within 2),
//                                                  or, for !COLOUR, anything else; exit code 1 and
//                                                  the last colour after MS (10000)
//
// WINDOW is an X window id, decimal or 0x hexadecimal (as xdotool prints it).
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: scriva-shot save WINDOW FILE.png | pixel WINDOW X Y | wait WINDOW X Y COLOUR [MS]\n");
    return 2;
}

QImage grab(WId window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(window).toImage() : QImage();
}

QColor pixel(WId window, int x, int y) {
    const QImage image = grab(window);
    return image.valid(x, y) ? image.pixelColor(x, y) : QColor();
}

bool near(const QColor& a, const QColor& b) {
    return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) return usage();
    bool ok = false;
    const WId window = args[1].toULongLong(&ok, 0);
    if (!ok) return usage();
    const QString command = args[0];

    if (command == QLatin1String("save") && args.size() == 3) {
        const QImage image = grab(window);
        if (image.isNull() || !image.save(args[2], "PNG")) {
            std::fprintf(stderr, "scriva-shot: could not save window %s\n", qPrintable(args[1]));
            return 1;
        }
        return 0;
    }
    if (command == QLatin1String("pixel") && args.size() == 4) {
        const QColor colour = pixel(window, args[2].toInt(), args[3].toInt());
        if (!colour.isValid()) return 1;
        std::printf("%s\n", qPrintable(colour.name()));
        return 0;
    }
    if (command == QLatin1String("wait") && (args.size() == 5 || args.size() == 6)) {
        const bool other = args[4].startsWith(QLatin1Char('!'));
        const QColor wanted(other ? args[4].mid(1) : args[4]);
        const int limit = args.size() == 6 ? args[5].toInt() : 10000;
        if (!wanted.isValid()) return usage();
        QElapsedTimer clock;
        clock.start();
        QColor seen;
        do {
            seen = pixel(window, args[2].toInt(), args[3].toInt());
            if (seen.isValid() && near(seen, wanted) != other) return 0;
            QThread::msleep(50);
        } while (clock.elapsed() < limit);
        std::printf("%s\n", seen.isValid() ? qPrintable(seen.name()) : "none");
        return 1;
    }
    return usage();
}
