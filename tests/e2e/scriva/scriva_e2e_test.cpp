// build/bin/scriva as a person uses it: on a private Xvfb, against the local
// session database, with the phone simulator and an xterm as the window that
// receives the dictated text, driven by real X input (xdotool, through XTest).
//
// Where things are: the window has the fixed size 550x450 and draws with the
// software scene graph at scale 1, so its layout is fixed. The points below
// were read off screenshots of the screens (bash scripts/demo.sh saves them);
// a layout change that moves them makes these tests fail at the click that
// misses, with the screenshot of the moment saved beside the test's output.
#include "program_test.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>

#include <csignal>

namespace scriva::test {
namespace {

using namespace std::chrono_literals;

// Points of the window, in its own coordinates.
constexpr QPoint kCorner{5, 5};             // page background of every screen
constexpr QPoint kStatusBorder{13, 200};    // left edge of the home screen's status card
constexpr QPoint kNumberField{275, 277};    // login screen
constexpr QPoint kLoginButton{275, 348};    // login screen
constexpr QPoint kLogoutButton{62, 370};    // home screen, bottom left
constexpr QPoint kLogoutYes{376, 265};      // logout dialog, left of the word
constexpr QPoint kInternetClose{397, 264};  // no-connection dialog
constexpr QPoint kDetailBox{184, 221};      // home screen, inside the left end of the detail box

// Colours at those points.
const QColor kSplashPage{0xff, 0xff, 0xff};
const QColor kLoginPage{0xf1, 0xf3, 0xf1};
const QColor kHomePage{0xfa, 0xfa, 0xfa};
const QColor kDisconnectedRed{0xe5, 0x39, 0x35};
const QColor kYesRed{0xe5, 0x39, 0x35};
const QColor kSplashUnderDialog{0x99, 0x99, 0x99};  // the modal dialog's dimming over white
const QColor kDetailBlue{0xe3, 0xf2, 0xfd};
const QColor kNoticeOrange{0xff, 0xf3, 0xe0};         // why a text waits

bool canUnshareNetwork() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")});
    return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

class ScrivaE2eTest : public ProgramTest {
protected:
    void SetUp() override { prepareSession(QStringLiteral("91234006")); }

    void TearDown() override {
        if (HasFailure()) {
            saveScreenshot("scriva-e2e");
            std::printf("the program's output:\n%s\n", m_scriva.readAll().right(6000).constData());
        }
        for (QProcess* process : {&m_scriva, &m_target, &m_secondTarget}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(5000);
        }
    }

    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString preferencesFile() const { return configHome() + QStringLiteral("/Tarvena/Scriva.conf"); }

    QString savedNumber() const {
        QSettings preferences(preferencesFile(), QSettings::IniFormat);
        return preferences.value(QStringLiteral("user_mobile")).toString();
    }

    void saveNumber() {
        QSettings preferences(preferencesFile(), QSettings::IniFormat);
        preferences.setValue(QStringLiteral("user_mobile"), m_mobile);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("state")));
        return environment;
    }

    // Starts the program (behind a wrapper such as "unshare -n" when given)
    // and waits for its window.
    void start(QProcess& process, QStringList wrapper = {}) {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList command = wrapper;
        command << QStringLiteral(SCRIVA_PROGRAM) << QStringLiteral("--config") << configFile();
        process.start(command.takeFirst(), command);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    void startScriva(QStringList wrapper = {}) {
        start(m_scriva, wrapper);
        spinUntil([&] {
            const auto found = s_x11->windowsTitled(QStringLiteral("Scriva"));
            if (!found.empty()) m_window = found.front();
            return m_window.has_value() || m_scriva.state() == QProcess::NotRunning;
        }, 20s);
        ASSERT_TRUE(m_window) << m_scriva.readAll().toStdString();
    }

    // Real pointer and keyboard input, as a person gives it.
    void xdotool(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
    }
    void click(QPoint point) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                 QString::number(*m_window), QString::number(point.x()), QString::number(point.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    // The window that receives the text: an xterm writing what it gets to a file.
    void startTypingTarget(const QString& typed) { startTypingTarget(m_target, typed, QStringLiteral("+0+0")); }
    // One titled after its file's name, at a position of its own.
    void startTypingTarget(QProcess& target, const QString& typed, const QString& position) {
        const QString ready = typed + QStringLiteral(".ready");
        target.start(QStringLiteral("xterm"),
                     {QStringLiteral("-u8"), QStringLiteral("-T"), QFileInfo(typed).fileName(),
                      QStringLiteral("-geometry"), QStringLiteral("80x10") + position, QStringLiteral("-e"),
                      QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("stty raw -echo && touch '%1' && exec cat > '%2'").arg(ready, typed)});
        ASSERT_TRUE(spinUntil([&] { return QFile::exists(ready); }, 20s));
    }
    void focusWindowTitled(const QString& title) {
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), u'^' + title + u'$',
                 QStringLiteral("windowfocus"), QStringLiteral("--sync")});
    }

    // Signed in with the saved number, an xterm that writes what it receives
    // to typed, and the phone connected.
    void startConnected(const QString& typed) {
        phone({QStringLiteral("register")});
        saveNumber();
        startScriva();
        ASSERT_TRUE(waitForColour(kCorner, kHomePage));
        startTypingTarget(typed);
        phone({QStringLiteral("state"), QStringLiteral("connectCom")});
        ASSERT_TRUE(waitForRecord("Typing Mood", "Online")) << record().dump();
    }

    bool waitForExit(QProcess& process) {
        return spinUntil([&] { return process.state() == QProcess::NotRunning; }, 20s);
    }

    QProcess m_scriva;
    QProcess m_target;
    QProcess m_secondTarget;
};

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a selection holds, as xclip reads it.
QString selection(const char* name) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QLatin1String(name)});
    xclip.waitForFinished(10000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// Makes text the selection's content, held by xclip until another owner takes it.
void setSelection(const char* name, const QString& text) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QLatin1String(name)});
    xclip.waitForStarted(5000);
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);
}

TEST_F(ScrivaE2eTest, SignsInThenTypesWhatThePhoneDictatesAndFollowsThePhone) {
    phone({QStringLiteral("register")});
    startScriva();
    ASSERT_TRUE(waitForColour(kCorner, kLoginPage)) << "the first start opens the login screen";

    click(kNumberField);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), m_mobile});
    click(kLoginButton);
    ASSERT_TRUE(waitForColour(kCorner, kHomePage)) << "Login reaches the home screen";
    EXPECT_EQ(field("Win_Status"), "Windows") << "the login status was written: " << record().dump();
    EXPECT_EQ(savedNumber(), m_mobile);
    EXPECT_TRUE(near(colourAt(kStatusBorder), kDisconnectedRed));

    const QString typed = m_dir.filePath(QStringLiteral("typed"));
    startTypingTarget(typed);

    phone({QStringLiteral("state"), QStringLiteral("connectCom")});
    ASSERT_TRUE(waitForRecord("Typing Mood", "Online")) << record().dump();
    EXPECT_TRUE(spinUntil([&] { return !near(colourAt(kStatusBorder), kDisconnectedRed, 20); }))
        << "the status card turns green";
    xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"), QStringLiteral("xterm"),
             QStringLiteral("windowfocus"), QStringLiteral("--sync")});

    const QString sentence = QStringLiteral("नमस्ते, आज मौसम अच्छा है 😀");
    phone({QStringLiteral("say"), sentence});
    const QByteArray expected = (sentence + QLatin1Char(' ')).toUtf8();
    QByteArray received;
    EXPECT_TRUE(spinUntil([&] {
        QFile file(typed);
        received = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return received == expected;
    }, 30s)) << "received [" << received.toStdString() << "]";
    EXPECT_FALSE(record().contains("text")) << record().dump();

    phone({QStringLiteral("state"), QStringLiteral("Background")});
    EXPECT_TRUE(waitForRecord("Homepage", "offline")) << record().dump();
    EXPECT_TRUE(waitForColour(kStatusBorder, kDisconnectedRed)) << "the status card turns red again";

    // The log file tells what happened, and never the number or the text.
    QFile log(m_dir.filePath(QStringLiteral("state/Tarvena/Scriva/logs/scriva.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QRegularExpression(QStringLiteral("info scriva.shell: Scriva [0-9.]+ started"))))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("Event stream open"))) << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral("No system tray")), 1) << "this display has no tray";
    EXPECT_FALSE(logged.contains(m_mobile)) << logged.toStdString();
    for (const QString& word : sentence.split(QLatin1Char(' '))) {
        EXPECT_FALSE(logged.contains(word)) << word.toStdString();
    }
}

// A dictated text is typed only where it can land: with no window focused it
// waits in the record, and while Ctrl is held (before the text, or in its
// middle) nothing is typed as a shortcut; each time it then arrives once, whole.
TEST_F(ScrivaE2eTest, ATextWaitsForAFocusedWindowAndForHeldKeysThenArrivesOnce) {
    const QString typed = m_dir.filePath(QStringLiteral("typed"));
    ASSERT_NO_FATAL_FAILURE(startConnected(typed));

    const auto received = [&] {
        QFile file(typed);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto arrives = [&](const QString& expected) {
        return spinUntil([&] { return received() == expected; }, 30s);
    };
    const auto heldFor = [&](std::chrono::milliseconds time) {
        spinUntil([] { return false; }, time);  // the text poll runs several times meanwhile
    };
    const auto focusTarget = [&] {
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"), QStringLiteral("xterm"),
                 QStringLiteral("windowfocus"), QStringLiteral("--sync")});
    };
    const QString first = QStringLiteral("नमस्ते दुनिया");
    const QString held = QStringLiteral("held abdefg");
    const QString longText = QStringLiteral("एक लंबा वाक्य जो धीरे धीरे टाइप होता है, and some English as well 😀 ") +
                             QStringLiteral("क्षत्रिय ज्ञान श्री द्वार हिन्दी स्त्री");

    // Scriva's own window has the focus, then no window has: the text stays
    // in the record and the screen says why. Written as the phone does,
    // without waiting for it to be taken.
    const auto dictate = [&](const QString& text) { m_database.patch(m_mobile, {{"text", text.toStdString()}}); };
    click(kCorner);
    dictate(first);
    heldFor(1500ms);
    EXPECT_EQ(field("text"), first.toStdString()) << "not typed into Scriva's own window";
    EXPECT_TRUE(waitForColour(kDetailBox, kNoticeOrange)) << "the notice shows";
    s_x11->focusNothing();
    heldFor(1000ms);
    EXPECT_EQ(received(), QString());
    EXPECT_EQ(field("text"), first.toStdString()) << "not taken, not cleared";
    EXPECT_TRUE(near(colourAt(kDetailBox), kNoticeOrange));
    focusTarget();
    EXPECT_TRUE(arrives(first + ' ')) << received().toStdString();
    EXPECT_TRUE(spinUntil([&] { return !record().contains("text"); }));
    EXPECT_TRUE(waitForColour(kDetailBox, kDetailBlue)) << "the notice goes with its reason";

    // Ctrl held before the text: nothing arrives, least of all ^H ^E ^L.
    xdotool({QStringLiteral("keydown"), QStringLiteral("Control_L")});
    auto releaseCtrl = qScopeGuard([&] { QProcess::execute(QStringLiteral("xdotool"), {"keyup", "Control_L"}); });
    dictate(held);
    heldFor(1500ms);
    EXPECT_EQ(received(), first + ' ');
    EXPECT_EQ(field("text"), held.toStdString());
    xdotool({QStringLiteral("keyup"), QStringLiteral("Control_L")});
    EXPECT_TRUE(arrives(first + ' ' + held + ' ')) << received().toStdString();

    // Ctrl pressed in the middle of a long text: it pauses and goes on after the release.
    const QString before = received();
    dictate(longText);
    ASSERT_TRUE(spinUntil([&] { return received().size() > before.size() + 10; }, 20s));
    xdotool({QStringLiteral("keydown"), QStringLiteral("Control_L")});
    heldFor(300ms);
    const QString atPause = received();
    heldFor(1000ms);
    EXPECT_EQ(received(), atPause) << "nothing typed while Ctrl is down";
    EXPECT_LT(atPause.size(), (before + longText).size()) << "the text ended before Ctrl went down";
    xdotool({QStringLiteral("keyup"), QStringLiteral("Control_L")});
    EXPECT_TRUE(arrives(before + longText + ' ')) << received().toStdString();
}

TEST_F(ScrivaE2eTest, LogoutThroughTheDialogForgetsTheNumberAndLeavesItInTheField) {
    phone({QStringLiteral("register")});
    saveNumber();
    startScriva();
    ASSERT_TRUE(waitForColour(kCorner, kHomePage)) << "a saved number opens the home screen";
    ASSERT_TRUE(waitForRecord("Homepage", "Online")) << record().dump();

    click(kLogoutButton);
    ASSERT_TRUE(waitForColour(kLogoutYes, kYesRed)) << "the logout dialog opens";
    click(kLogoutYes);
    EXPECT_TRUE(waitForRecord("LoginPage", "offline")) << record().dump();
    ASSERT_TRUE(waitForColour(kCorner, kLoginPage)) << "logout opens the login screen";
    EXPECT_TRUE(spinUntil([&] { return savedNumber().isEmpty(); })) << "the number is forgotten";

    // The field holds the number that was logged out: Login alone signs in again.
    click(kLoginButton);
    EXPECT_TRUE(waitForColour(kCorner, kHomePage)) << "the field was not pre-filled";
    EXPECT_TRUE(spinUntil([&] { return savedNumber() == m_mobile; }));
}

// Signing out while a text is still being typed ends that text as before (it
// goes on where it began), and signing in again types the next text at once:
// the program has one keyboard, which the new session shares, not a second
// one that would find every spare keycode still claimed.
TEST_F(ScrivaE2eTest, SigningOutMidTextAndInAgainTypesBothTextsWholeInOrder) {
    const QString typed = m_dir.filePath(QStringLiteral("typed"));
    ASSERT_NO_FATAL_FAILURE(startConnected(typed));
    const auto received = [&] { return fileText(typed); };
    const auto focusTarget = [&] { focusWindowTitled(QFileInfo(typed).fileName()); };
    focusTarget();

    const QString longText = QStringLiteral("एक लंबा वाक्य जो धीरे धीरे टाइप होता है, and some English as well 😀 ") +
                             QStringLiteral("क्षत्रिय ज्ञान श्री द्वार हिन्दी स्त्री, फिर से एक लंबा वाक्य ") +
                             QStringLiteral("that goes on for a while longer than signing out and in again takes.");
    phone({QStringLiteral("say"), longText});
    ASSERT_TRUE(spinUntil([&] { return received().size() > 5; }, 20s));

    click(kLogoutButton);
    ASSERT_TRUE(waitForColour(kLogoutYes, kYesRed)) << "the logout dialog opens";
    click(kLogoutYes);
    ASSERT_TRUE(waitForColour(kCorner, kLoginPage)) << "logout opens the login screen";
    EXPECT_LT(received().size(), longText.size()) << "the text ended before the sign-out";
    click(kLoginButton);
    ASSERT_TRUE(waitForColour(kCorner, kHomePage)) << "Login signs in again";
    phone({QStringLiteral("state"), QStringLiteral("connectCom")});
    ASSERT_TRUE(waitForRecord("Typing Mood", "Online")) << record().dump();

    focusTarget();
    const QString next = QStringLiteral("दूसरा वाक्य, after signing in again");
    phone({QStringLiteral("say"), next});
    const QString expected = longText + u' ' + next + u' ';
    EXPECT_TRUE(spinUntil([&] { return received() == expected; }, 60s)) << received().toStdString();
    EXPECT_TRUE(spinUntil([&] { return !record().contains("text"); }));
}

TEST_F(ScrivaE2eTest, OnTheHomeScreenASecondStartLeavesOneWindowAndACloseRequestWritesOfflineAndEnds) {
    phone({QStringLiteral("register")});
    saveNumber();
    startScriva();
    ASSERT_TRUE(waitForColour(kCorner, kHomePage));
    ASSERT_TRUE(waitForRecord("Homepage", "Online")) << record().dump();

    QProcess second;
    start(second);
    ASSERT_TRUE(waitForExit(second)) << "a second start ends by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_EQ(s_x11->windowsTitled(QStringLiteral("Scriva")).size(), 1u);
    EXPECT_EQ(m_scriva.state(), QProcess::Running);

    s_x11->requestClose(*m_window);
    EXPECT_TRUE(waitForRecord("offline", "offline")) << record().dump();
    ASSERT_TRUE(waitForExit(m_scriva));
    EXPECT_EQ(m_scriva.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_scriva.exitCode(), 0) << m_scriva.readAll().toStdString();
}

// With an XEmbed tray (trayer, as on desktops without a StatusNotifierItem
// watcher): the icon's dot follows the phone, the menu switches start at
// login on and off, and its Quit writes "offline" and ends with 0 like the
// window's close button.
TEST_F(ScrivaE2eTest, TheTrayIconFollowsThePhoneAndItsMenuSwitchesStartAtLoginAndQuits) {
    startTray();
    const QColor waiting{0xf9, 0xa8, 0x25};
    const QColor connected{0x43, 0xa0, 0x47};

    phone({QStringLiteral("register")});
    saveNumber();
    startScriva();
    ASSERT_TRUE(waitForColour(kCorner, kHomePage));
    std::optional<QPoint> dot;
    ASSERT_TRUE(spinUntil([&] { return (dot = trayDot(waiting)).has_value(); }, 20s)) << "no icon waiting for the phone";
    phone({QStringLiteral("state"), QStringLiteral("connectCom")});
    ASSERT_TRUE(spinUntil([&] { return (dot = trayDot(connected)).has_value(); }, 20s)) << "no icon for connected";

    // The menu from the keyboard once it is open: Start at login is second.
    const auto menu = [&](const QStringList& keys) { ASSERT_TRUE(trayMenu(*dot, keys)); };
    const QString entry = configHome() + QStringLiteral("/autostart/scriva.desktop");
    menu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(entry); }, 10s)) << "no autostart entry";
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(QStringLiteral("\nExec=\"%1\"\n").arg(QStringLiteral(SCRIVA_PROGRAM)).toUtf8()));
    menu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(entry); }, 10s)) << "the autostart entry stays";

    menu({QStringLiteral("Up"), QStringLiteral("Return")});
    EXPECT_TRUE(waitForRecord("offline", "offline")) << record().dump();
    ASSERT_TRUE(waitForExit(m_scriva));
    EXPECT_EQ(m_scriva.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_scriva.exitCode(), 0) << m_scriva.readAll().toStdString();
}

// The tray menu's typing controls with two xterms: a text stays in the window
// it began in when the focus moves, until the focus comes back or the user has
// the rest typed where the focus is; a pause keeps texts in the record; texts
// go in by pasting with the clipboard given back; the last text can be copied
// again.
TEST_F(ScrivaE2eTest, TheTrayMenuKeepsATextInItsWindowPausesPastesAndRecallsTexts) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        GTEST_SKIP() << "xclip is not installed (scripts/setup.sh installs it)";
    }
    startTray();
    phone({QStringLiteral("register")});
    saveNumber();
    startScriva();
    ASSERT_TRUE(waitForColour(kCorner, kHomePage));
    const QString first = m_dir.filePath(QStringLiteral("first"));
    const QString second = m_dir.filePath(QStringLiteral("second"));
    startTypingTarget(m_target, first, QStringLiteral("+0+300"));
    startTypingTarget(m_secondTarget, second, QStringLiteral("+0+600"));
    phone({QStringLiteral("state"), QStringLiteral("connectCom")});
    ASSERT_TRUE(waitForRecord("Typing Mood", "Online")) << record().dump();
    std::optional<QPoint> dot;
    ASSERT_TRUE(spinUntil([&] { return (dot = trayDot(QColor(0x43, 0xa0, 0x47))).has_value(); }, 20s));
    // The menu skips greyed items: from the top, Show, Start at login, Pause
    // typing, then Type the rest here and Discard the rest while a rest
    // waits, Insert texts by pasting, Recent texts.
    const auto menuItem = [&](int position, QStringList more = {}) {
        QStringList keys;
        for (int i = 0; i < position; ++i) keys << QStringLiteral("Down");
        ASSERT_TRUE(trayMenu(*dot, keys + (more.isEmpty() ? QStringList{QStringLiteral("Return")} : more)));
    };
    const auto dictate = [&](const QString& text) { m_database.patch(m_mobile, {{"text", text.toStdString()}}); };
    const auto heldFor = [&](std::chrono::milliseconds time) { spinUntil([] { return false; }, time); };
    const auto longText = [](int round) {
        return QStringLiteral("%1. एक लंबा वाक्य जो धीरे धीरे टाइप होता है, and some English as well 😀 ").arg(round) +
               QStringLiteral("क्षत्रिय ज्ञान श्री द्वार हिन्दी स्त्री");
    };

    // The focus moves to the second window mid-text: nothing goes there, and
    // the rest follows the focus back.
    const auto moveFocusMidText = [&](const QString& before, const QString& text) {
        focusWindowTitled(QStringLiteral("first"));
        dictate(text);
        ASSERT_TRUE(spinUntil([&] { return fileText(first).size() > before.size() + 10; }, 20s));
        focusWindowTitled(QStringLiteral("second"));
        ASSERT_TRUE(waitForColour(kDetailBox, kNoticeOrange)) << "the notice says the rest waits";
        const QString atMove = fileText(first);
        heldFor(1000ms);
        EXPECT_EQ(fileText(first), atMove);
        EXPECT_EQ(fileText(second), QString()) << "nothing went into the other window";
    };
    moveFocusMidText({}, longText(1));
    focusWindowTitled(QStringLiteral("first"));
    EXPECT_TRUE(spinUntil([&] { return fileText(first) == longText(1) + u' '; }, 30s)) << fileText(first).toStdString();
    EXPECT_EQ(fileText(second), QString());

    // Again, and this time the rest goes where the focus is.
    const QString firstDone = fileText(first);
    moveFocusMidText(firstDone, longText(2));
    menuItem(4);  // Type the rest here
    EXPECT_TRUE(spinUntil([&] {
        return fileText(first).startsWith(firstDone) &&
               fileText(first).mid(firstDone.size()) + fileText(second) == longText(2) + u' ';
    }, 30s)) << fileText(second).toStdString();
    EXPECT_GT(fileText(first).size(), firstDone.size());
    EXPECT_GT(fileText(second).size(), 0);
    EXPECT_TRUE(waitForColour(kDetailBox, kDetailBlue)) << "the notice goes";

    // Paused: a text stays in the record, then arrives once after resuming.
    const QString secondBefore = fileText(second);
    menuItem(3);  // Pause typing
    ASSERT_TRUE(waitForColour(kDetailBox, kNoticeOrange)) << "the notice says typing is paused";
    dictate(QStringLiteral("while paused"));
    heldFor(1500ms);
    EXPECT_EQ(field("text"), "while paused");
    EXPECT_EQ(fileText(second), secondBefore);
    menuItem(3);  // Pause typing, off
    EXPECT_TRUE(spinUntil([&] { return fileText(second) == secondBefore + QStringLiteral("while paused "); }, 20s));
    EXPECT_TRUE(spinUntil([&] { return !record().contains("text"); }));

    // Pasted, into xterm through PRIMARY and Shift+Insert; both selections
    // hold afterwards what they held before.
    setSelection("clipboard", QStringLiteral("before ✓"));
    setSelection("primary", QStringLiteral("primary before"));
    menuItem(4);  // Insert texts by pasting
    ASSERT_TRUE(spinUntil([&] {
        QSettings preferences(preferencesFile(), QSettings::IniFormat);
        return preferences.value(QStringLiteral("text_insertion")).toString() == QStringLiteral("paste");
    }, 10s));
    const QString pasted = QStringLiteral("चिपकाया गया पाठ 😀 क्षत्रिय, pasted");
    const QString beforePaste = fileText(second);
    dictate(pasted);
    EXPECT_TRUE(spinUntil([&] { return fileText(second) == beforePaste + pasted + u' '; }, 20s))
        << fileText(second).toStdString();
    EXPECT_TRUE(spinUntil([&] { return selection("clipboard") == QStringLiteral("before ✓"); }, 10s));
    EXPECT_TRUE(spinUntil([&] { return selection("primary") == QStringLiteral("primary before"); }, 10s));

    // The newest text, copied again from Recent texts.
    menuItem(5, {QStringLiteral("Right"), QStringLiteral("Return")});  // Recent texts, the newest
    EXPECT_TRUE(spinUntil([&] { return selection("clipboard") == pasted; }, 10s)) << selection("clipboard").toStdString();
}

// Under a window manager that really minimises (twm unmaps the window and
// marks it iconic), a second start brings the window back.
TEST_F(ScrivaE2eTest, ASecondStartRestoresTheMinimisedWindow) {
    if (QStandardPaths::findExecutable(QStringLiteral("twm")).isEmpty()) {
        GTEST_SKIP() << "twm is not installed (scripts/setup.sh installs it)";
    }
    QProcess windowManager;
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.setStandardErrorFile(QProcess::nullDevice());
    windowManager.start(QStringLiteral("twm"), {QStringLiteral("-f"), QStringLiteral(SCRIVA_TWMRC)});
    ASSERT_TRUE(windowManager.waitForStarted(5000));
    const auto stopWindowManager = qScopeGuard([&] {
        windowManager.kill();
        windowManager.waitForFinished(5000);
    });

    start(m_scriva);
    const auto output = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    QString window;
    ASSERT_TRUE(spinUntil([&] {
        window = output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--pid"), QString::number(m_scriva.processId()),
                                                    QStringLiteral("--name"), QStringLiteral("^Scriva$")})
                     .section(QLatin1Char('\n'), 0, 0);
        return !window.isEmpty();
    }, 20s));
    const auto state = [&] { return output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")}); };
    ASSERT_TRUE(spinUntil([&] { return state().contains(QLatin1String("window state: Normal")); }, 20s));

    xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
    ASSERT_TRUE(spinUntil([&] { return state().contains(QLatin1String("window state: Iconic")); }));

    QProcess second;
    start(second);
    ASSERT_TRUE(waitForExit(second));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_TRUE(spinUntil([&] { return state().contains(QLatin1String("window state: Normal")); }))
        << state().toStdString();
    EXPECT_TRUE(s_x11->viewable(window.toULong(nullptr, 0)));
}

TEST_F(ScrivaE2eTest, ACloseRequestOnTheLoginScreenEndsWithZero) {
    startScriva();
    ASSERT_TRUE(waitForColour(kCorner, kLoginPage));
    s_x11->requestClose(*m_window);
    ASSERT_TRUE(waitForExit(m_scriva));
    EXPECT_EQ(m_scriva.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_scriva.exitCode(), 0) << m_scriva.readAll().toStdString();
}

TEST_F(ScrivaE2eTest, WithoutANetworkTheSplashScreenOffersOnlyClose) {
    if (!canUnshareNetwork()) GTEST_SKIP() << "unshare -n is not permitted here: no network-free start to test";
    saveNumber();
    startScriva({QStringLiteral("unshare"), QStringLiteral("-n")});
    ASSERT_TRUE(waitForColour(kCorner, kSplashUnderDialog)) << "the no-connection dialog opens over the splash";
    EXPECT_EQ(m_scriva.state(), QProcess::Running);

    click(kInternetClose);
    ASSERT_TRUE(waitForExit(m_scriva));
    EXPECT_EQ(m_scriva.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_scriva.exitCode(), 0) << m_scriva.readAll().toStdString();
}

}  // namespace
}  // namespace scriva::test
