#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace scriva {

// A QR code of a text: error correction L, the smallest version that holds
// it, black modules on white without gaps between them, inside a white margin.
// The image is size x size pixels; the symbol fills what the margin leaves.
QImage renderQrCode(const QString& text, int size = 100, int margin = 10);

// The home screen's QR code of the mobile number, 100 by 100 with a 10-pixel margin.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    int margin() const { return m_margin; }
    void setMargin(int margin);

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void marginChanged();

private:
    QString m_text;
    int m_margin = 10;
};

}  // namespace scriva
