#include "qr_code_item.h"

#include <QPainter>

#include <qrcodegen.hpp>

namespace scriva {

namespace {

// One pixel per module, black on white.
QImage moduleImage(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Level L as asked for: encodeText would raise the level when the version has room.
    const auto segments = qrcodegen::QrSegment::makeSegments(utf8.constData());
    const auto code = qrcodegen::QrCode::encodeSegments(segments, qrcodegen::QrCode::Ecc::LOW,
                                                        qrcodegen::QrCode::MIN_VERSION,
                                                        qrcodegen::QrCode::MAX_VERSION, -1, false);
    const int count = code.getSize();
    QImage modules(count, count, QImage::Format_RGB32);
    for (int y = 0; y < count; ++y) {
        auto* line = reinterpret_cast<QRgb*>(modules.scanLine(y));
        for (int x = 0; x < count; ++x) line[x] = code.getModule(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return modules;
}

}  // namespace

QImage renderQrCode(const QString& text, int size, int margin) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (text.isEmpty() || size <= 2 * margin) return image;
    QPainter painter(&image);
    // Nearest-neighbour scaling: modules keep hard edges and touch each other.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(margin, margin, size - 2 * margin, size - 2 * margin), moduleImage(text));
    return image;
}

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(100, 100);
    setOpaquePainting(true);
}

void QrCodeItem::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    emit textChanged();
    update();
}

void QrCodeItem::setMargin(int margin) {
    if (m_margin == margin) return;
    m_margin = margin;
    emit marginChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter) {
    const int side = static_cast<int>(qMin(width(), height()));
    painter->fillRect(boundingRect(), Qt::white);
    painter->drawImage(QPoint(0, 0), renderQrCode(m_text, side, m_margin));
}

}  // namespace scriva
