// build/bin/scriva on Xvfb, seen from outside as a window manager sees it.
// The X screen is 2560x1024, split into two monitors side by side (RandR
// monitors "left" and "right"; this process keeps the server from resetting
// them away).
#include "run_task.h"
#include "x11_window.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace scriva::test {
namespace {

constexpr unsigned long kMotifFunctions = 1, kMotifDecorations = 2;
constexpr unsigned long kMotifFunctionMaximize = 0x10, kMotifDecorationMaximize = 0x40;
const QString kSecret = QStringLiteral("AIza-x11-secret");

QByteArray configuration(const QString& appId) {
    return QStringLiteral(R"({"apiKey": "%1", "appId": "%2", "messagingSenderId": "12",
        "projectId": "scriva-test", "authDomain": "scriva-test.firebaseapp.com",
        "databaseURL": "http://127.0.0.1:9", "storageBucket": "scriva-test.appspot.com",
        "measurementId": "G-1"})")
        .arg(kSecret, appId)
        .toUtf8();
}

class ScrivaWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_x11 = new X11Session();
        const auto xrandr = [](QStringList arguments) {
            QProcess process;
            process.start(QStringLiteral("xrandr"), arguments);
            return process.waitForFinished(5000) && process.exitCode() == 0;
        };
        s_monitors = xrandr({"--setmonitor", "left", "1280/338x1024/270+0+0", "screen"}) &&
                     xrandr({"--setmonitor", "right", "1280/338x1024/270+1280+0", "none"});
    }
    static void TearDownTestSuite() { delete s_x11; }

    void SetUp() override {
        ASSERT_TRUE(s_monitors) << "xrandr could not split the screen (scripts/setup.sh installs it)";
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override {
        if (m_scriva.state() != QProcess::NotRunning) {
            m_scriva.kill();
            m_scriva.waitForFinished(5000);
        }
    }

    QString writeConfiguration(const QByteArray& content) {
        const QString path = m_dir.filePath(QStringLiteral("scriva.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    void start(const QString& program, const QString& configPath) {
        m_scriva.setProcessChannelMode(QProcess::MergedChannels);
        m_scriva.start(program, {QStringLiteral("--config"), configPath});
        ASSERT_TRUE(m_scriva.waitForStarted(5000));
    }

    std::optional<Window> waitForWindow() {
        std::optional<Window> window;
        spinUntil([&] {
            const auto found = s_x11->windowsTitled(QStringLiteral("Scriva"));
            if (!found.empty()) window = found.front();
            return window.has_value() || m_scriva.state() == QProcess::NotRunning;
        });
        return window;
    }

    // The window-ready action ends by fixing the size: from then on close
    // interception is on, too.
    bool waitUntilSizeIsFixed(Window window) {
        return spinUntil([&] {
            const SizeHints hints = s_x11->sizeHints(window);
            return hints.minimum && hints.maximum && *hints.minimum == *hints.maximum;
        });
    }

    static inline X11Session* s_x11 = nullptr;
    static inline bool s_monitors = false;
    QTemporaryDir m_dir;
    QProcess m_scriva;
};

TEST_F(ScrivaWindowTest, OpensCentredOnThePointersDisplayWithAFixedSizeAndItsTitle) {
    s_x11->movePointer(1500, 300);  // on the right-hand display
    start(QStringLiteral(SCRIVA_PROGRAM), writeConfiguration(configuration(QStringLiteral("1:2:web:3"))));
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << m_scriva.readAll().toStdString();
    ASSERT_TRUE(waitUntilSizeIsFixed(*window));

    // Centred on the right-hand display: 1280 + (1280 - 550) / 2, (1024 - 450) / 2.
    EXPECT_EQ(s_x11->geometry(*window), QRect(1645, 287, 550, 450));
    EXPECT_EQ(s_x11->title(*window), QStringLiteral("Scriva"));
    EXPECT_EQ(s_x11->legacyTitle(*window), QStringLiteral("Scriva"));

    // Not resizable: the window manager is told the only size it may have.
    const SizeHints hints = s_x11->sizeHints(*window);
    EXPECT_EQ(hints.minimum, QSize(550, 450));
    EXPECT_EQ(hints.maximum, QSize(550, 450));
    // Not maximisable: neither the function nor the title bar button.
    const std::optional<MotifHints> motif = s_x11->motifHints(*window);
    ASSERT_TRUE(motif.has_value());
    ASSERT_TRUE(motif->flags & kMotifFunctions);
    EXPECT_FALSE(motif->functions & kMotifFunctionMaximize);
    if (motif->flags & kMotifDecorations) {
        EXPECT_FALSE(motif->decorations & kMotifDecorationMaximize);
    }
}

TEST_F(ScrivaWindowTest, ACloseRequestOnTheSplashScreenEndsWithExitCodeZero) {
    start(QStringLiteral(SCRIVA_PROGRAM), writeConfiguration(configuration(QStringLiteral("1:2:web:3"))));
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << m_scriva.readAll().toStdString();
    ASSERT_TRUE(waitUntilSizeIsFixed(*window));

    s_x11->requestClose(*window);
    // Sent well within the splash screen's 3 seconds.
    ASSERT_TRUE(m_scriva.waitForFinished(10000));
    EXPECT_EQ(m_scriva.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_scriva.exitCode(), 0) << m_scriva.readAll().toStdString();
}

TEST_F(ScrivaWindowTest, AFailedStartShowsWhyAndClosingEndsWithExitCodeOne) {
    // The Firebase client refuses options without an appId.
    start(QStringLiteral(SCRIVA_PROGRAM), writeConfiguration(configuration(QString())));
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << m_scriva.readAll().toStdString();
    spin(std::chrono::milliseconds(300));

    s_x11->requestClose(*window);
    ASSERT_TRUE(m_scriva.waitForFinished(10000));
    EXPECT_EQ(m_scriva.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_scriva.exitCode(), 1);
    const QString output = QString::fromUtf8(m_scriva.readAll());
    EXPECT_TRUE(output.contains(QLatin1String("\"appId\""))) << output.toStdString();
    EXPECT_FALSE(output.contains(kSecret));
}

TEST_F(ScrivaWindowTest, WithoutTheApplicationLibraryNoWindowAppearsAndTheExitCodeIsOne) {
    // The program alone, without data/app.so beside it.
    const QString lonely = m_dir.filePath(QStringLiteral("scriva"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SCRIVA_PROGRAM), lonely));
    start(lonely, writeConfiguration(configuration(QStringLiteral("1:2:web:3"))));
    bool windowSeen = false;
    ASSERT_TRUE(spinUntil([&] {
        windowSeen = windowSeen || !s_x11->windowsTitled(QStringLiteral("Scriva")).empty();
        return m_scriva.state() == QProcess::NotRunning;
    }));
    EXPECT_FALSE(windowSeen);
    EXPECT_EQ(m_scriva.exitCode(), 1);
    EXPECT_TRUE(m_scriva.readAll().contains("app.so"));
}

TEST_F(ScrivaWindowTest, ASecondStartBringsTheFirstWindowForwardAndEndsAndAKilledFirstBlocksNothing) {
    const QString config = writeConfiguration(configuration(QStringLiteral("1:2:web:3")));
    start(QStringLiteral(SCRIVA_PROGRAM), config);
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << m_scriva.readAll().toStdString();
    ASSERT_TRUE(waitUntilSizeIsFixed(*window));
    // Activation waits for the map to come back, so once the window has the
    // focus its raise is done too and cannot land above the covering window.
    ASSERT_TRUE(spinUntil([&] { return s_x11->focusedWindow() == *window; }));

    // Another program's window covers it and has the focus.
    const Window other = s_x11->createFocusedWindow(s_x11->geometry(*window).adjusted(-20, -20, 20, 20));
    ASSERT_EQ(s_x11->stackingOrder().back(), other);

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(SCRIVA_PROGRAM), {QStringLiteral("--config"), config});
    ASSERT_TRUE(second.waitForFinished(20000)) << second.readAll().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_EQ(m_scriva.state(), QProcess::Running);
    EXPECT_EQ(s_x11->windowsTitled(QStringLiteral("Scriva")), std::vector<Window>{*window});

    // The first window came forward: on top of the other one, with the focus.
    EXPECT_TRUE(spinUntil([&] {
        const std::vector<Window> order = s_x11->stackingOrder();
        const auto position = [&](Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
        return position(*window) > position(other) && s_x11->focusedWindow() == *window;
    })) << "focus on " << s_x11->focusedWindow() << ", window " << *window;
    s_x11->destroyWindow(other);

    // A first copy that dies without cleaning up does not stop the next start.
    ::kill(static_cast<pid_t>(m_scriva.processId()), SIGKILL);
    ASSERT_TRUE(m_scriva.waitForFinished(5000));
    ASSERT_TRUE(spinUntil([&] { return s_x11->windowsTitled(QStringLiteral("Scriva")).empty(); }));
    start(QStringLiteral(SCRIVA_PROGRAM), config);
    const std::optional<Window> next = waitForWindow();
    ASSERT_TRUE(next) << m_scriva.readAll().toStdString();
    EXPECT_TRUE(waitUntilSizeIsFixed(*next));
    EXPECT_EQ(m_scriva.state(), QProcess::Running);
}

}  // namespace
}  // namespace scriva::test
