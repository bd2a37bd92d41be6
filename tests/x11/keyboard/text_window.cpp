// A small Qt text window, a typing target for the x11 tests and the typing
// benchmark: it appends the text of every key press, as UTF-8, to a file.
// Usage: scriva_text_window OUTPUT READY_FILE
// READY_FILE is created once the window has the keyboard focus.
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>

namespace {

class TextWindow : public QRasterWindow {
public:
    TextWindow(const QString& output, QString readyFile) : output_(output), readyFile_(std::move(readyFile)) {
        // Appending, so that a test can empty the file between texts.
        output_.open(QIODevice::WriteOnly | QIODevice::Truncate);
        output_.close();
        output_.open(QIODevice::Append);
        setTitle(QStringLiteral("Scriva text window"));
        resize(800, 300);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        if (text.isEmpty()) return;
        received_.append(text);
        output_.write(text.toUtf8());
        output_.flush();
        update();
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !isActive()) requestActivate();
    }
    void focusInEvent(QFocusEvent*) override {
        QFile ready(readyFile_);
        ready.open(QIODevice::WriteOnly);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area(QPoint(0, 0), size());
        painter.fillRect(area, Qt::white);
        painter.drawText(area.adjusted(8, 8, -8, -8), Qt::TextWordWrap, received_.right(2000));
    }

private:
    QFile output_;
    QString readyFile_;
    QString received_;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) return 2;
    TextWindow window(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    window.setPosition(0, 0);
    window.show();
    return app.exec();
}
