// Draws the product's logo and window icon: a microphone in the product's green.
// Usage: scriva_draw_assets OUTPUT_DIR   (writes logo.png and app_icon.ico)
// The results are committed; run this again only to change the drawing.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QDir>

#include <cstdio>

namespace {

const QColor kGreen(0x2E, 0x7D, 0x32);

// A microphone on a round green badge, drawn in a 100 x 100 design space.
QImage drawMicrophone(int size, bool badge) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);

    const QColor ink = badge ? Qt::white : kGreen;
    if (badge) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(2, 2, 96, 96));
    }
    // Capsule.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(38, 16, 24, 42), 12, 12);
    // Cradle: an open arc under the capsule, a stem and a foot.
    QPen pen(ink, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath cradle;
    cradle.moveTo(29, 44);
    cradle.cubicTo(29, 74, 71, 74, 71, 44);
    p.drawPath(cradle);
    p.drawLine(QPointF(50, 67), QPointF(50, 79));
    p.drawLine(QPointF(38, 80), QPointF(62, 80));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool save(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool ok = save(drawMicrophone(256, false), out.filePath("logo.png"), "png") &&
                    save(drawMicrophone(128, true), out.filePath("app_icon.ico"), "ico");
    return ok ? 0 : 1;
}
