// A small Qt text window, a typing target for the x11 tests and the typing
// benchmark: it appends the text of every key press, as UTF-8, to a file,
// and on the paste shortcut (Ctrl+V) the clipboard's text, as Qt reads it.
// Usage: scriva_text_window OUTPUT READY_FILE
// READY_FILE is created once the window has the keyboard focus.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>

namespace {

class TextWindow : public QRasterWindow {
public:
    TextWindow(const QString& output, QString readyFile) : m_output(output), m_readyFile(std::move(readyFile)) {
        // Appending, so that a test can empty the file between texts.
        m_output.open(QIODevice::WriteOnly | QIODevice::Truncate);
        m_output.close();
        m_output.open(QIODevice::Append);
        setTitle(QStringLiteral("Scriva text window"));
        resize(800, 300);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QString text =
            event->matches(QKeySequence::Paste) ? QGuiApplication::clipboard()->text() : event->text();
        if (text.isEmpty()) return;
        m_received.append(text);
        m_output.write(text.toUtf8());
        m_output.flush();
        update();
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !isActive()) requestActivate();
    }
    void focusInEvent(QFocusEvent*) override {
        QFile ready(m_readyFile);
        ready.open(QIODevice::WriteOnly);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area(QPoint(0, 0), size());
        painter.fillRect(area, Qt::white);
        painter.drawText(area.adjusted(8, 8, -8, -8), Qt::TextWordWrap, m_received.right(2000));
    }

private:
    QFile m_output;
    QString m_readyFile;
    QString m_received;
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
