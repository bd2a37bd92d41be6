// The real Windows program under Wine on a private Xvfb: Scriva.exe from the
// deployed folder (preset windows-mingw, then its install step) and from its
// installer, against the local session database, with the phone simulator,
// and a Win32 edit control (scriva_probe.exe) as the window that receives the
// dictated text. Wine runs in a fresh prefix of the test's own.
//
// Under Wine without a window manager the program's X window is its client
// area, so points of the view are points of that X window.
#include "program_test.h"


namespace scriva::test {
namespace {

using namespace std::chrono_literals;

constexpr QPoint kCorner{5, 5};  // page background
const QColor kHomePage{0xfa, 0xfa, 0xfa};

// A Linux path as Wine's Z: drive names it.
QString windowsPath(const QString& path) {
    return QStringLiteral("Z:") + QDir::toNativeSeparators(QDir::cleanPath(path)).replace('/', '\\');
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ScrivaWindowsTest : public ProgramTest {
protected:
    static void SetUpTestSuite() {
        ProgramTest::SetUpTestSuite();
        s_prefix = new QTemporaryDir();
        QProcess boot;
        boot.setProcessEnvironment(wineEnvironment());
        boot.start(QStringLiteral(SCRIVA_WINE), {QStringLiteral("wineboot"), QStringLiteral("-i")});
        s_booted = boot.waitForFinished(180000) && boot.exitCode() == 0;
    }
    static void TearDownTestSuite() {
        QProcess::execute(QStringLiteral(SCRIVA_WINESERVER), {QStringLiteral("-k")});
        delete s_prefix;
        ProgramTest::TearDownTestSuite();
    }

    static QProcessEnvironment wineEnvironment() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), s_prefix->path());
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        return environment;
    }

    void SetUp() override {
        ASSERT_TRUE(s_booted) << "wineboot failed";
        prepareSession(QStringLiteral("91234007"));
        phone({QStringLiteral("register")});
        // The number a previous sign-in saved, where the program keeps it on Windows.
        ASSERT_NO_FATAL_FAILURE(savePreference(QStringLiteral("user_mobile"), m_mobile));
    }

    void TearDown() override {
        if (HasFailure()) saveScreenshot("scriva-windows");
        for (QProcess* process : {&m_scriva, &m_target, &m_otherTarget}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(5000);
        }
        QProcess::execute(QStringLiteral(SCRIVA_WINESERVER), {QStringLiteral("-k")});
    }

    int wine(const QStringList& arguments, std::chrono::milliseconds limit = 120s) {
        QProcess process;
        process.setProcessEnvironment(wineEnvironment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(SCRIVA_WINE), arguments);
        if (!process.waitForFinished(static_cast<int>(limit.count()))) return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // What a Windows command prints, and its exit code (-1: it did not end).
    std::pair<QString, int> wineOutput(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(wineEnvironment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(SCRIVA_WINE), arguments);
        if (!process.waitForFinished(120000)) return {QString(), -1};
        return {QString::fromLocal8Bit(process.readAll()),
                process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
    }

    // The start-at-sign-in value, as reg.exe shows it; empty when there is none.
    QString runValue() {
        const auto [output, code] = wineOutput({QStringLiteral("reg"), QStringLiteral("query"),
                                                QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                                                QStringLiteral("/v"), QStringLiteral("Scriva")});
        return code == 0 ? output : QString();
    }

    void startWine(QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(wineEnvironment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(SCRIVA_WINE), arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // Starts Scriva.exe and waits for its home screen.
    bool startScriva(const QString& program) {
        startWine(m_scriva, {windowsPath(program), QStringLiteral("--config"),
                             windowsPath(configFile())});
        spinUntil([&] {
            const auto found = s_x11->windowsTitled(QStringLiteral("Scriva"));
            if (!found.empty()) m_window = found.front();
            return m_window.has_value() || m_scriva.state() == QProcess::NotRunning;
        }, 60s);
        return m_window && waitForColour(kCorner, kHomePage, 60s);
    }

    // scriva_probe.exe with these arguments; its exit code.
    int probe(const QStringList& arguments) {
        return wine(QStringList{windowsPath(QStringLiteral(SCRIVA_PROBE))} + arguments);
    }

    // A preference as a previous run saved it (QSettings keeps them in the registry).
    void savePreference(const QString& name, const QString& value) {
        ASSERT_EQ(wine({QStringLiteral("reg"), QStringLiteral("add"), QStringLiteral("HKCU\\Software\\Tarvena\\Scriva"),
                        QStringLiteral("/v"), name, QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                        QStringLiteral("/d"), value, QStringLiteral("/f")}),
                  0);
    }

    // A probe edit window titled title, writing what it receives to file; it
    // comes to the foreground as it opens.
    void startTarget(QProcess& process, const QString& title, const QString& file) {
        startWine(process, {windowsPath(QStringLiteral(SCRIVA_PROBE)), QStringLiteral("target"), windowsPath(file),
                            title});
        ASSERT_TRUE(spinUntil([&] { return QFile::exists(file) || process.state() == QProcess::NotRunning; }, 60s));
        ASSERT_TRUE(QFile::exists(file)) << process.readAll().toStdString();
    }

    // Home, the phone connected, and Scriva's window out of the way: it
    // minimises itself 5 s after the connection, and until then, in the
    // foreground, it holds texts back.
    void connectAndWaitForMinimise() {
        ASSERT_TRUE(startScriva(QStringLiteral(SCRIVA_WINDOWS_DEPLOYED) + QStringLiteral("/Scriva.exe")))
            << m_scriva.readAll().toStdString();
        ASSERT_TRUE(waitForRecord("Homepage", "Online")) << record().dump();
        phone({QStringLiteral("state"), QStringLiteral("connectCom")});
        ASSERT_TRUE(waitForRecord("Typing Mood", "Online")) << record().dump();
        ASSERT_TRUE(spinUntil([&] { return probe({QStringLiteral("minimised"), QStringLiteral("Scriva")}) == 0; }, 60s));
    }

    // A close request as the title bar's button gives it; the program writes
    // "offline" and ends with 0.
    void closeAndExpectOffline() {
        s_x11->requestClose(*m_window);
        EXPECT_TRUE(waitForRecord("offline", "offline", 30s)) << record().dump();
        ASSERT_TRUE(spinUntil([&] { return m_scriva.state() == QProcess::NotRunning; }, 30s));
        EXPECT_EQ(m_scriva.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_scriva.exitCode(), 0) << m_scriva.readAll().toStdString();
    }

    static inline QTemporaryDir* s_prefix = nullptr;
    static inline bool s_booted = false;
    QProcess m_scriva;
    QProcess m_target;
    QProcess m_otherTarget;
};

TEST_F(ScrivaWindowsTest, TheDeployedProgramOpensHomeTypesWhatThePhoneSaysAndEndsOnClose) {
    const QString program = QStringLiteral(SCRIVA_WINDOWS_DEPLOYED) + QStringLiteral("/Scriva.exe");
    ASSERT_TRUE(startScriva(program)) << "with a saved number the home screen opens: "
                                      << m_scriva.readAll().toStdString();
    ASSERT_TRUE(waitForRecord("Homepage", "Online")) << record().dump();

    // The window: 550x450, titled Scriva, centred on its monitor's work area.
    const QString report = m_dir.filePath(QStringLiteral("window"));
    ASSERT_EQ(wine({windowsPath(QStringLiteral(SCRIVA_PROBE)), QStringLiteral("window"), QStringLiteral("Scriva"),
                    windowsPath(report)}),
              0);
    const QStringList numbers = readFile(report).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(numbers.size(), 8) << readFile(report).toStdString();
    const auto at = [&](int index) { return numbers[index].toInt(); };
    EXPECT_EQ(at(2) - at(0), 550);
    EXPECT_EQ(at(3) - at(1), 450);
    EXPECT_LE(std::abs((at(0) + at(2)) - (at(4) + at(6))), 2) << "centred across";
    EXPECT_LE(std::abs((at(1) + at(3)) - (at(5) + at(7))), 2) << "centred down";

    // A second start asks this one forward (through a named pipe here) and ends.
    QProcess second;
    startWine(second, {windowsPath(program), QStringLiteral("--config"), windowsPath(configFile())});
    ASSERT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_EQ(s_x11->windowsTitled(QStringLiteral("Scriva")).size(), 1u);

    phone({QStringLiteral("state"), QStringLiteral("connectCom")});
    ASSERT_TRUE(waitForRecord("Typing Mood", "Online")) << record().dump();

    // Dictated while Scriva's own window is in front (it minimises itself only
    // 5 s after the connection): typed there, the text would be lost, so it
    // stays in the record, untouched, through several text polls.
    const QString sentence = QStringLiteral("नमस्ते, आज मौसम अच्छा है 😀");
    m_database.patch(m_mobile, {{"text", sentence.toStdString()}});
    spinUntil([] { return false; }, 1500ms);
    EXPECT_EQ(field("text"), sentence.toStdString()) << "not taken, not cleared";

    // The window that receives the text comes to the front with the focus in
    // its edit control: the waiting text arrives there, once.
    const QString typed = m_dir.filePath(QStringLiteral("typed"));
    startWine(m_target, {windowsPath(QStringLiteral(SCRIVA_PROBE)), QStringLiteral("target"), windowsPath(typed)});
    const QString expected = sentence + QLatin1Char(' ');
    EXPECT_TRUE(spinUntil([&] { return readFile(typed) == expected; }, 60s))
        << "received [" << readFile(typed).toStdString() << "]";
    EXPECT_FALSE(record().contains("text")) << record().dump();

    closeAndExpectOffline();
}

// A text goes into the window that was in the foreground when it began. When
// another window comes to the front mid-text, the rest waits, and goes on in
// the first window once it is back in front; the other window gets nothing.
TEST_F(ScrivaWindowsTest, ATextStaysInTheWindowItBeganInWhileAnotherComesToTheFront) {
    ASSERT_NO_FATAL_FAILURE(connectAndWaitForMinimise());
    const QString first = QStringLiteral("Scriva target A");
    const QString other = QStringLiteral("Scriva target B");
    const QString firstFile = m_dir.filePath(QStringLiteral("a"));
    const QString otherFile = m_dir.filePath(QStringLiteral("b"));
    ASSERT_NO_FATAL_FAILURE(startTarget(m_target, first, firstFile));
    ASSERT_NO_FATAL_FAILURE(startTarget(m_otherTarget, other, otherFile));
    ASSERT_EQ(probe({QStringLiteral("front"), first}), 0);

    // 220 characters, 5.5 s at the default speed: B comes to the front well
    // before the end (a probe command takes about 0.2 s).
    QString text;
    for (int i = 0; i < 4; ++i) {
        text += QStringLiteral("नमस्ते दुनिया 😀 typing goes on, %1; आज मौसम अच्छा है 🙏🏽 ").arg(i);
    }
    text = text.trimmed();
    const QString expected = text + QLatin1Char(' ');
    m_database.patch(m_mobile, {{"text", text.toStdString()}});
    ASSERT_TRUE(spinUntil([&] { return !readFile(firstFile).isEmpty(); }, 60s)) << record().dump();

    ASSERT_EQ(probe({QStringLiteral("front"), other}), 0);
    // Keys sent before the switch may still be on their way into A.
    spinUntil([&] { return !readFile(otherFile).isEmpty(); }, 1s);
    const QString held = readFile(firstFile);
    EXPECT_FALSE(spinUntil([&] { return !readFile(otherFile).isEmpty() || readFile(firstFile) != held; }, 3s))
        << "B received [" << readFile(otherFile).toStdString() << "], A [" << readFile(firstFile).toStdString() << "]";
    ASSERT_TRUE(expected.startsWith(held) && held.size() < expected.size())
        << "A held [" << held.toStdString() << "]: B came to the front after the text had ended";

    ASSERT_EQ(probe({QStringLiteral("front"), first}), 0);
    EXPECT_TRUE(spinUntil([&] { return readFile(firstFile) == expected; }, 60s))
        << "A received [" << readFile(firstFile).toStdString() << "]";
    EXPECT_EQ(readFile(otherFile).toStdString(), "");
    EXPECT_FALSE(record().contains("text")) << record().dump();
}

// With pasting chosen, a text goes in through the clipboard and Ctrl+V, in one
// change of the edit control, and the text that the clipboard held is back
// afterwards.
TEST_F(ScrivaWindowsTest, WithPastingChosenATextIsPastedAndTheClipboardGivenBack) {
    ASSERT_NO_FATAL_FAILURE(savePreference(QStringLiteral("text_insertion"), QStringLiteral("paste")));
    ASSERT_NO_FATAL_FAILURE(connectAndWaitForMinimise());

    const QString before = QStringLiteral("copied earlier ✓ नमस्ते");
    const QString copied = m_dir.filePath(QStringLiteral("copied"));
    {
        QFile file(copied);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before.toUtf8());
    }
    ASSERT_EQ(probe({QStringLiteral("copy"), windowsPath(copied)}), 0);

    const QString typed = m_dir.filePath(QStringLiteral("typed"));
    ASSERT_NO_FATAL_FAILURE(startTarget(m_target, QStringLiteral("Scriva target"), typed));
    const QString sentence = QStringLiteral("नमस्ते, आज मौसम अच्छा है 😀 pasted");
    m_database.patch(m_mobile, {{"text", sentence.toStdString()}});
    const QString expected = sentence + QLatin1Char(' ');
    EXPECT_TRUE(spinUntil([&] { return readFile(typed) == expected; }, 60s))
        << "received [" << readFile(typed).toStdString() << "]";
    // The count is written just after the text.
    const QString changes = typed + QStringLiteral(".changes");
    spinUntil([&] { return !readFile(changes).isEmpty(); }, 10s);
    EXPECT_EQ(readFile(changes).toStdString(), "1") << "changes of the edit control: typed, not pasted";

    const QString clipboard = m_dir.filePath(QStringLiteral("clipboard"));
    EXPECT_TRUE(spinUntil([&] {
        return probe({QStringLiteral("clipboard"), windowsPath(clipboard)}) == 0 && readFile(clipboard) == before;
    }, 30s)) << "the clipboard holds [" << readFile(clipboard).toStdString() << "]";
    EXPECT_FALSE(record().contains("text")) << record().dump();
}

// Installed for the user with start at sign-in asked for; an upgrade while
// Scriva runs closes it first, as its close button would ("offline", exit 0);
// the uninstaller removes the program and the start-at-sign-in value.
TEST_F(ScrivaWindowsTest, TheInstallerInstallsUpgradesARunningCopyAndUninstalls) {
    const QString installer = QStringLiteral(SCRIVA_WINDOWS_INSTALLER);
    ASSERT_TRUE(QFile::exists(installer)) << installer.toStdString();
    ASSERT_EQ(wine({windowsPath(installer), QStringLiteral("/S"), QStringLiteral("/StartAtSignIn")}, 300s), 0);

    const QString user = QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER"));
    const QDir profile(s_prefix->filePath(QStringLiteral("drive_c/users/%1").arg(user)));
    const QString installed = profile.filePath(QStringLiteral("AppData/Local/Programs/Scriva"));
    EXPECT_TRUE(QFile::exists(installed + QStringLiteral("/Uninstall.exe")));
    EXPECT_TRUE(QFile::exists(profile.filePath(QStringLiteral("AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Scriva.lnk"))))
        << "Start-menu entry";
    const QString run = runValue();
    EXPECT_TRUE(run.contains(QStringLiteral("REG_SZ")) &&
                run.contains(QStringLiteral("\"C:\\users\\%1\\AppData\\Local\\Programs\\Scriva\\Scriva.exe\"").arg(user),
                             Qt::CaseInsensitive))
        << run.toStdString();

    ASSERT_TRUE(startScriva(installed + QStringLiteral("/Scriva.exe"))) << m_scriva.readAll().toStdString();
    ASSERT_TRUE(waitForRecord("Homepage", "Online")) << record().dump();
    ASSERT_EQ(wine({windowsPath(installer), QStringLiteral("/S")}, 300s), 0) << "the upgrade over a running copy";
    EXPECT_TRUE(waitForRecord("offline", "offline", 30s)) << record().dump();
    ASSERT_TRUE(spinUntil([&] { return m_scriva.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(m_scriva.exitCode(), 0) << m_scriva.readAll().toStdString();
    EXPECT_FALSE(runValue().isEmpty()) << "an upgrade keeps the start at sign-in";

    ASSERT_EQ(wine({windowsPath(installed + QStringLiteral("/Uninstall.exe")), QStringLiteral("/S")}), 0);
    // The uninstaller copies itself away and removes the folder from there.
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(installed + QStringLiteral("/Scriva.exe")); }, 30s));
    EXPECT_TRUE(spinUntil([&] { return runValue().isEmpty(); }, 30s)) << runValue().toStdString();
}

// The notification-area icon, docked by Wine into the X display's tray
// (trayer): the logo with the amber dot while the phone is away; its menu's
// Quit (the last entry) closes Scriva as its close button does.
TEST_F(ScrivaWindowsTest, TheNotificationAreaIconShowsTheStateAndItsQuitCloses) {
    startTray();

    const QString program = QStringLiteral(SCRIVA_WINDOWS_DEPLOYED) + QStringLiteral("/Scriva.exe");
    ASSERT_TRUE(startScriva(program)) << m_scriva.readAll().toStdString();
    ASSERT_TRUE(waitForRecord("Homepage", "Online")) << record().dump();
    std::optional<QPoint> dot;
    const QColor waiting{0xf9, 0xa8, 0x25};
    ASSERT_TRUE(spinUntil([&] { return (dot = trayDot(waiting)).has_value(); }, 30s))
        << "no icon with the amber dot in the tray";
    ASSERT_TRUE(trayMenu(*dot, {QStringLiteral("Up"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitForRecord("offline", "offline", 30s)) << record().dump();
    ASSERT_TRUE(spinUntil([&] { return m_scriva.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(m_scriva.exitCode(), 0) << m_scriva.readAll().toStdString();
}

}  // namespace
}  // namespace scriva::test
