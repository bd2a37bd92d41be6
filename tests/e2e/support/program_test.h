#pragma once

// What the tests of the whole program share, on Linux (tests/e2e) and under
// Wine (tests/windows): a session record of their own on the local database,
// the configuration file pointing at it, the phone simulator, and the
// program's window read as a person sees it.
#include "run_task.h"
#include "session_database.h"
#include "x11_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace scriva::test {

inline bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ProgramTest : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;

    static void SetUpTestSuite() { s_x11 = new X11Session(); }
    ~ProgramTest() override {
        if (m_tray.state() == QProcess::NotRunning) return;
        m_tray.kill();
        m_tray.waitForFinished(5000);
    }

    static void TearDownTestSuite() {
        delete s_x11;
        s_x11 = nullptr;
    }

    // A fresh record for the mobile number <numberPrefix><two digits> and a
    // configuration file (configFile()) for the program.
    void prepareSession(const QString& numberPrefix) {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(m_database.baseUrl().isEmpty()) << "the session database fixture did not start";
        static int counter = 0;
        m_mobile = numberPrefix + QStringLiteral("%1").arg(++counter, 2, 10, QLatin1Char('0'));
        m_database.put(m_mobile, nullptr);
        QFile config(configFile());
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(R"({"apiKey": "test-key", "appId": "1:2:web:3", "messagingSenderId": "12",
            "projectId": "scriva-test", "databaseURL": "%1"})")
                         .arg(m_database.baseUrl())
                         .toUtf8());
    }

    QString configFile() const { return m_dir.filePath(QStringLiteral("scriva.json")); }

    // An XEmbed tray (trayer) along the top edge, icons to the right, until
    // the test ends.
    void startTray() {
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                      QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                      QStringLiteral("32")});
        ASSERT_TRUE(m_tray.waitForStarted(5000)) << "trayer is missing (scripts/setup.sh installs it)";
        ASSERT_TRUE(spinUntil([&] { return !s_x11->windowsTitled(QStringLiteral("panel")).empty(); },
                              std::chrono::seconds(10)));
    }

    // Where the tray's corner of the screen shows a pixel of this colour (the
    // dot of Scriva's icon).
    static std::optional<QPoint> trayDot(const QColor& colour) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect corner(screen->geometry().width() - 160, 0, 160, 40);
        const QImage image = screen->grabWindow(0, corner.x(), corner.y(), corner.width(), corner.height()).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (near(image.pixelColor(x, y), colour, 3)) return corner.topLeft() + QPoint(x, y);
            }
        }
        return std::nullopt;
    }

    // A right click on the icon whose dot is at `dot`, then keys in its menu.
    static bool trayMenu(QPoint dot, const QStringList& keys) {
        const QPoint icon = dot - QPoint(4, 4);
        return QProcess::execute(QStringLiteral("xdotool"),
                                 QStringList{QStringLiteral("mousemove"), QString::number(icon.x()),
                                             QString::number(icon.y()), QStringLiteral("click"), QStringLiteral("3"),
                                             QStringLiteral("sleep"), QStringLiteral("2"), QStringLiteral("key"),
                                             QStringLiteral("--delay"), QStringLiteral("300")} +
                                     keys) == 0;
    }

    QColor colourAt(QPoint point) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || !m_window) return {};
        return screen->grabWindow(*m_window, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
    }

    bool waitForColour(QPoint point, const QColor& colour, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return spinUntil([&] { return near(colourAt(point), colour); }, limit);
    }

    // Saved as <prefix>-<test name>.png in the temp folder, for a failure.
    void saveScreenshot(const char* prefix) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || !m_window) return;
        const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const QString path = QDir::temp().filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(prefix), name));
        if (screen->grabWindow(*m_window).save(path)) std::printf("screenshot at failure: %s\n", qPrintable(path));
    }

    void phone(const QStringList& command) {
        QProcess simulator;
        simulator.setProcessChannelMode(QProcess::MergedChannels);
        simulator.start(QStringLiteral(SCRIVA_PHONE),
                        QStringList{QStringLiteral("--db"), m_database.baseUrl(), QStringLiteral("--mobile"), m_mobile} +
                            command);
        ASSERT_TRUE(spinUntil([&] { return simulator.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
        ASSERT_EQ(simulator.exitCode(), 0) << simulator.readAll().toStdString();
    }

    Json record() { return m_database.record(m_mobile); }
    std::string field(const char* key) {
        const Json now = record();
        return now.is_object() && now.contains(key) && now[key].is_string() ? now[key].get<std::string>() : "";
    }
    bool waitForRecord(const char* scrivaStatus, const char* connectionStatus,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return spinUntil([&] { return field("scriva_status") == scrivaStatus &&
                                      field("connectionStatus") == connectionStatus; }, limit);
    }

    static inline X11Session* s_x11 = nullptr;
    QTemporaryDir m_dir;
    QProcess m_tray;
    SessionDatabase m_database;
    QString m_mobile;
    std::optional<unsigned long> m_window;
};

}  // namespace scriva::test
