/*
 * Checks how the program sits on the desktop: the autostart entry written to disk, and the tray
 * icon with its menu, tooltip, pictures and notifications. The autostart tests work on real files
 * in a temporary folder. The tray tests put a DesktopPresence over fakes: what it pushes to the
 * tray is kept in the fake's fields, and signals emitted on the fake play the user's choices in
 * the menu. A screen's typing actions take part between attachTyping and detachTyping, so the
 * order of those calls decides what a signal does.
 */
#include "desktop_presence.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "xdg_start_at_login.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriva;

namespace {

// A file that cannot be opened reads as empty, so a missing entry shows up as a failed content
// check in the caller.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's whole content but makes no folder, so the parent must exist. The file closes
// on return, which lets the code under test read it straight away.
bool writeAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

// A path reaches the desktop's launcher as one argument, whatever it holds:
// no variable, command or field code inside it takes effect.
TEST(XdgStartAtLogin, QuotesAndEscapesThePathForTheExecLine) {
    // The expected values are raw strings, so every backslash shown is really in the value. Two
    // layers of escaping add up: quoting puts a backslash before a dollar, backtick, quote or
    // backslash, and the entry file's string rules then double each backslash. One backslash in
    // the path therefore becomes two, then four, while a dollar ends up behind two. A percent sign
    // is doubled instead, so %u stays text and is not read as a field code.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/lib/scriva/scriva", R"("/usr/lib/scriva/scriva")"},
        {"/home/a b/Scriva/scriva", R"("/home/a b/Scriva/scriva")"},
        {"/opt/$HOME/`id`/scriva", R"("/opt/\\$HOME/\\`id\\`/scriva")"},
        {"/opt/say \"hi\"/scriva", R"("/opt/say \\"hi\\"/scriva")"},
        {"/opt/back\\slash/scriva", R"("/opt/back\\\\slash/scriva")"},
        {"/opt/100%u/scriva", R"("/opt/100%%u/scriva")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgStartAtLogin::execValue(QString::fromUtf8(c.path)).toStdString(), c.exec) << c.path;
    }
}

// The steps share one folder and one object, and each starts from the file the step before it
// left, so their order matters.
TEST(XdgStartAtLogin, WritesAndRemovesTheEntryAndHonoursTheDesktopsOwnSwitch) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/autostart"));  // made when needed
    XdgStartAtLogin start(folder, QStringLiteral("/usr/lib/scriva/scriva"));
    EXPECT_FALSE(start.enabled());
    EXPECT_TRUE(start.setEnabled(false)) << "switching off what is off is no failure";

    ASSERT_TRUE(start.setEnabled(true));
    EXPECT_TRUE(start.enabled());
    const QByteArray entry = readAll(start.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    // The newlines on both sides make this match a whole line, not a part of a longer one.
    EXPECT_TRUE(entry.contains("\nExec=\"/usr/lib/scriva/scriva\"\n"));

    // Switched off in the desktop's settings: the entry stays, but is off.
    for (const QByteArray& off : {QByteArray("Hidden=true\n"), QByteArray("X-GNOME-Autostart-enabled=false\n")}) {
        // The file is replaced in each round, so the second key has to switch the entry off by
        // itself, without Hidden left from the first.
        ASSERT_TRUE(writeAll(start.entryPath(), "[Desktop Entry]\nType=Application\n" + off));
        EXPECT_FALSE(start.enabled()) << off.toStdString();
    }
    // The file still holds the desktop's off switch from the last round, so finding an entry in
    // place is not enough: it has to be written anew.
    ASSERT_TRUE(start.setEnabled(true));
    EXPECT_TRUE(start.enabled()) << "switching on again overrides the desktop's switch";

    // Switching off removes the file; it does not leave an entry marked as hidden.
    ASSERT_TRUE(start.setEnabled(false));
    EXPECT_FALSE(QFile::exists(start.entryPath()));
    EXPECT_FALSE(start.enabled());
}

TEST(XdgStartAtLogin, AFolderThatCannotBeMadeIsAFailure) {
    QTemporaryDir dir;
    // A plain file stands where a parent folder would be needed. That makes creation fail whatever
    // rights the test runs with, which a read-only folder would not do for root.
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("file")), "not a folder"));
    XdgStartAtLogin start(dir.filePath(QStringLiteral("file/autostart")), QStringLiteral("/usr/bin/scriva"));
    EXPECT_FALSE(start.setEnabled(true));
    EXPECT_FALSE(start.enabled());
}

namespace {

// Keeps the latest value of each thing the presence pushes to the tray. The signals are inherited
// from TrayIcon, and the tests emit them directly.
class FakeTray : public TrayIcon {
public:
    bool trayPresent() const override { return true; }
    void setLook(const QIcon& icon, const QString& toolTip) override {
        lastIcon = icon;
        lastToolTip = toolTip;
    }
    void setStartAtLoginChecked(bool value) override { checked = value; }
    void setTypingControls(const TypingControls& value) override { controls = value; }
    // Returning false tells the caller that nothing was shown, and then nothing is recorded. Title
    // and text are joined with a bar so that one comparison covers both.
    bool showMessage(const QString& title, const QString& text) override {
        if (!messagesShown) return false;
        messages << title + u'|' + text;
        return true;
    }

    QIcon lastIcon;
    QString lastToolTip;
    bool checked = false;
    TypingControls controls;
    bool messagesShown = true;
    QStringList messages;
};

// With refuse set, a change fails and leaves the stored state as it was, like an entry that could
// not be written.
class FakeStartAtLogin : public StartAtLogin {
public:
    bool enabled() const override { return on; }
    bool setEnabled(bool value) override {
        if (refuse) return false;
        on = value;
        return true;
    }
    bool on = false;
    bool refuse = false;
};

}  // namespace

// The menu's actions reach the window, the check mark shows what the desktop
// will really do, and the look follows the session.
TEST(DesktopPresence, MenuActionsAndLook) {
    int shown = 0, quits = 0;
    auto tray = std::make_unique<FakeTray>();
    auto start = std::make_unique<FakeStartAtLogin>();
    // The presence takes ownership of both fakes below, so plain pointers are taken first. They
    // stay valid only while the presence lives.
    FakeTray* trayView = tray.get();
    FakeStartAtLogin* startView = start.get();
    // Set before the presence is built, because the check mark is expected to be right as soon as
    // construction ends, before any signal.
    startView->on = true;  // switched on in an earlier run
    DesktopPresence presence(QStringLiteral("Scriva (स्क्रिवा)"), {[&] { ++shown; }, [&] { ++quits; }},
                             std::move(tray), std::move(start),
                             QStringLiteral("/tmp/logs"));
    EXPECT_TRUE(trayView->checked);
    EXPECT_TRUE(trayView->lastToolTip.endsWith(QStringLiteral("\nNot signed in")));

    emit trayView->showRequested();
    emit trayView->quitRequested();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(quits, 1);

    emit trayView->startAtLoginToggled(false);
    EXPECT_FALSE(startView->on);
    EXPECT_FALSE(trayView->checked);
    // The stored setting is still off from the step before. The menu asks for on and the write is
    // refused, so the mark has to show the setting and not the request.
    startView->refuse = true;
    emit trayView->startAtLoginToggled(true);
    EXPECT_FALSE(trayView->checked) << "a setting that was not written shows as off";

    // Taken while the state is still "not signed in", to compare with the picture after the
    // change. The icons are compared as images because QIcon has no equality operator.
    const QImage waiting = trayView->lastIcon.pixmap(32).toImage();
    presence.setPresence(SessionPresence::TypingImpossible, QStringLiteral("Release the keys held on the keyboard."));
    EXPECT_EQ(trayView->lastToolTip,
              QStringLiteral("Scriva (स्क्रिवा)\nTyping is impossible: Release the keys held on the keyboard."));
    EXPECT_NE(trayView->lastIcon.pixmap(32).toImage(), waiting) << "each state has its own picture";
}

namespace {

// A presence over a fake tray, with no start-at-login and no window actions. The tray pointer is
// borrowed from the presence, which owns the fake.
struct PresenceFixture {
    PresenceFixture() {
        auto fake = std::make_unique<FakeTray>();
        tray = fake.get();
        presence = std::make_unique<DesktopPresence>(QStringLiteral("Scriva"), DesktopPresence::Actions{},
                                                     std::move(fake), nullptr, QStringLiteral("/tmp/logs"));
    }

    // Every call of the actions, as "name(argument)".
    DesktopPresence::TypingActions recordingActions() {
        // The order of the lambdas has to match the members of TypingActions, since they are
        // filled by position. Each holds this, so the fixture must stay in place and alive while
        // they are attached.
        return {[this](bool paused) { calls << QStringLiteral("setPaused(%1)").arg(paused ? "true" : "false"); },
                [this] { calls << QStringLiteral("typeRestHere()"); },
                [this] { calls << QStringLiteral("discardRest()"); },
                [this](bool pasting) { calls << QStringLiteral("setPasting(%1)").arg(pasting ? "true" : "false"); },
                [this](int index) { calls << QStringLiteral("copyRecentText(%1)").arg(index); }};
    }

    // Chooses every typing control of the menu once.
    void chooseEveryControl() {
        // The values are chosen to show up in the recorded calls. Index 1 means the second recent
        // text, so it counts as a valid choice only while the list has at least two entries.
        emit tray->pauseToggled(true);
        emit tray->typeRestHereRequested();
        emit tray->discardRestRequested();
        emit tray->pastingToggled(false);
        emit tray->recentTextChosen(1);
    }

    FakeTray* tray = nullptr;
    std::unique_ptr<DesktopPresence> presence;
    QStringList calls;
};

// Builds a fresh value on each call, so a test can change one copy and still compare with an
// untouched one. Two recent texts make index 1 the last valid choice.
TrayIcon::TypingControls someControls() {
    TrayIcon::TypingControls controls;
    controls.available = true;
    controls.paused = true;
    controls.restWaiting = true;
    controls.pasting = true;
    controls.recentTexts = {QStringLiteral("Dear Sir & Madam…"), QStringLiteral("नमस्ते")};
    return controls;
}

}  // namespace

// The menu's typing controls act through the screen that attached them, and
// only while it is attached; detached, they are greyed and forgotten.
TEST(DesktopPresence, TypingControlsFollowTheAttachedScreen) {
    PresenceFixture f;
    EXPECT_FALSE(f.tray->controls.available) << "greyed before any screen attaches";
    f.chooseEveryControl();
    EXPECT_TRUE(f.calls.isEmpty()) << f.calls.join(u',').toStdString();

    // Controls set while no screen is attached are kept, not dropped: the tray stays greyed here
    // and receives them with attachTyping.
    f.presence->setTypingControls(someControls());
    EXPECT_FALSE(f.tray->controls.available) << "controls set before attaching wait for it";
    f.presence->attachTyping(f.recordingActions());
    EXPECT_TRUE(f.tray->controls == someControls());

    f.chooseEveryControl();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("setPaused(true)"), QStringLiteral("typeRestHere()"),
                                    QStringLiteral("discardRest()"), QStringLiteral("setPasting(false)"),
                                    QStringLiteral("copyRecentText(1)")}));

    // An entry chosen in a menu opened before the list shrank.
    f.calls.clear();
    // The controls are still available and the actions still attached, so only the range check can
    // stop these choices. With one text left, 0 is the only valid index: 1 lies just past the end
    // and -1 before the start.
    TrayIcon::TypingControls shorter = someControls();
    shorter.recentTexts = {QStringLiteral("only one")};
    f.presence->setTypingControls(shorter);
    emit f.tray->recentTextChosen(1);
    emit f.tray->recentTextChosen(-1);
    EXPECT_TRUE(f.calls.isEmpty()) << f.calls.join(u',').toStdString();

    // Detaching resets the tray to default controls at once and lets go of the actions, so later
    // signals reach nobody.
    f.presence->detachTyping();
    EXPECT_TRUE(f.tray->controls == TrayIcon::TypingControls{});
    f.chooseEveryControl();
    EXPECT_TRUE(f.calls.isEmpty()) << f.calls.join(u',').toStdString();

    // The shorter controls set before the detach must not come back. Only controls set after it
    // would count for the new screen.
    f.presence->attachTyping(f.recordingActions());
    EXPECT_TRUE(f.tray->controls == TrayIcon::TypingControls{}) << "a new screen starts from its own controls";
}

TEST(DesktopPresence, ToolTipsOfPausedAndAWaitingText) {
    // Paused has a fixed text. A waiting text shows its reason alone, without the prefix that
    // TypingImpossible puts before one, and falls back to a fixed sentence when the reason is
    // empty.
    const struct {
        SessionPresence presence;
        const char* reason;
        const char* toolTip;
    } cases[] = {
        {SessionPresence::Paused, "", "Scriva\nTyping is paused. Resume it from the tray menu."},
        {SessionPresence::TextWaits, "The rest waits for “Untitled – Notepad”.",
         "Scriva\nThe rest waits for “Untitled – Notepad”."},
        {SessionPresence::TextWaits, "", "Scriva\nThe rest of a text waits for its window"},
    };
    // One presence serves all cases, so the last one also shows that the reason from the case
    // before does not linger.
    PresenceFixture f;
    for (const auto& c : cases) {
        f.presence->setPresence(c.presence, QString::fromUtf8(c.reason));
        EXPECT_EQ(f.tray->lastToolTip.toStdString(), c.toolTip);
    }
}

// Each state has a picture of its own, at every size a tray asks for; the
// paused dot carries two white bars with the dot's colour between them.
TEST(DesktopPresence, EveryStateHasItsOwnPicture) {
    // This list is kept by hand: a state added to the enum is compared only once it is added here
    // too.
    const SessionPresence states[] = {SessionPresence::NotSignedIn, SessionPresence::WaitingForPhone,
                                      SessionPresence::Connected,   SessionPresence::TypingImpossible,
                                      SessionPresence::Paused,      SessionPresence::TextWaits};
    for (const int size : {16, 32}) {
        for (const SessionPresence a : states) {
            // Six states give 30 ordered pairs per size, so 60 comparisons in all.
            for (const SessionPresence b : states) {
                if (a == b) continue;
                EXPECT_NE(DesktopPresence::picture(a).pixmap(size).toImage(),
                          DesktopPresence::picture(b).pixmap(size).toImage())
                    << int(a) << " and " << int(b) << " at " << size << " px";
            }
        }
    }

    // At 32 px the dot spans 16..32 in both directions; its centre is (24, 24).
    const QImage paused = DesktopPresence::picture(SessionPresence::Paused).pixmap(32).toImage();
    EXPECT_EQ(paused.pixelColor(24, 24), QColor(0x54, 0x6E, 0x7A)) << "between the bars";
    for (const int x : {21, 26}) {
        EXPECT_EQ(paused.pixelColor(x, 24), QColor(Qt::white)) << "a bar at x = " << x;
    }
    // This point is 3 px left of the centre and 5 px above it, about 5.8 px away and so inside the
    // dot's radius of 8. It shows that the bar at x = 21 ends below y = 19.
    EXPECT_EQ(paused.pixelColor(21, 19), QColor(0x54, 0x6E, 0x7A)) << "above the bars";
    const QImage waits = DesktopPresence::picture(SessionPresence::TextWaits).pixmap(32).toImage();
    // No mark covers the centre here, so the dot's own colour shows where the paused picture has
    // its gap.
    EXPECT_EQ(waits.pixelColor(24, 24), QColor(0xEF, 0x6C, 0x00));
}

TEST(DesktopPresence, NotificationsComeFromTheIconUnderTheTitle) {
    PresenceFixture f;
    test::LogCapture log;
    f.presence->notify(QStringLiteral("Copied to the clipboard"));
    EXPECT_EQ(f.tray->messages, QStringList{QStringLiteral("Scriva|Copied to the clipboard")});
    EXPECT_TRUE(log.anyLineContains(QStringLiteral("Notification shown: Copied to the clipboard")))
        << log.lines().join(u'\n').toStdString();

    f.tray->messagesShown = false;  // a tray without notifications
    // Without this the line logged by the first notification would still match below. The log line
    // may appear only when the tray says it showed the message.
    log.clear();
    f.presence->notify(QStringLiteral("Copied to the clipboard"));
    EXPECT_FALSE(log.anyLineContains(QStringLiteral("Notification shown"))) << log.lines().join(u'\n').toStdString();
}

TEST(DesktopPresence, WithoutATrayEverythingIsANoOp) {
    DesktopPresence presence(QStringLiteral("Scriva"), {}, nullptr, nullptr, QStringLiteral("/tmp/logs"));
    int paused = 0;
    // Only the first action is given and the others are empty functions. Attaching and changing
    // the state must not call any of them, since actions answer the user's choices in a menu that
    // does not exist here.
    presence.attachTyping({[&](bool) { ++paused; }, {}, {}, {}, {}});
    presence.setTypingControls(someControls());
    presence.setPresence(SessionPresence::Paused);
    presence.notify(QStringLiteral("Copied to the clipboard"));
    presence.detachTyping();
    EXPECT_FALSE(presence.hasTray());
    EXPECT_EQ(paused, 0);
}
