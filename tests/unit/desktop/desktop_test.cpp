#include "desktop_presence.h"
#include "xdg_start_at_login.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriva;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

// A path reaches the desktop's launcher as one argument, whatever it holds:
// no variable, command or field code inside it takes effect.
TEST(XdgStartAtLogin, QuotesAndEscapesThePathForTheExecLine) {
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
    EXPECT_TRUE(entry.contains("\nExec=\"/usr/lib/scriva/scriva\"\n"));

    // Switched off in the desktop's settings: the entry stays, but is off.
    for (const QByteArray& off : {QByteArray("Hidden=true\n"), QByteArray("X-GNOME-Autostart-enabled=false\n")}) {
        ASSERT_TRUE(writeAll(start.entryPath(), "[Desktop Entry]\nType=Application\n" + off));
        EXPECT_FALSE(start.enabled()) << off.toStdString();
    }
    ASSERT_TRUE(start.setEnabled(true));
    EXPECT_TRUE(start.enabled()) << "switching on again overrides the desktop's switch";

    ASSERT_TRUE(start.setEnabled(false));
    EXPECT_FALSE(QFile::exists(start.entryPath()));
    EXPECT_FALSE(start.enabled());
}

TEST(XdgStartAtLogin, AFolderThatCannotBeMadeIsAFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("file")), "not a folder"));
    XdgStartAtLogin start(dir.filePath(QStringLiteral("file/autostart")), QStringLiteral("/usr/bin/scriva"));
    EXPECT_FALSE(start.setEnabled(true));
    EXPECT_FALSE(start.enabled());
}

namespace {

class FakeTray : public TrayIcon {
public:
    bool trayPresent() const override { return true; }
    void setLook(const QIcon& icon, const QString& toolTip) override {
        lastIcon = icon;
        lastToolTip = toolTip;
    }
    void setStartAtLoginChecked(bool value) override { checked = value; }

    QIcon lastIcon;
    QString lastToolTip;
    bool checked = false;
};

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
    FakeTray* trayView = tray.get();
    FakeStartAtLogin* startView = start.get();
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
    startView->refuse = true;
    emit trayView->startAtLoginToggled(true);
    EXPECT_FALSE(trayView->checked) << "a setting that was not written shows as off";

    const QImage waiting = trayView->lastIcon.pixmap(32).toImage();
    presence.setPresence(SessionPresence::TypingImpossible, QStringLiteral("Release the keys held on the keyboard."));
    EXPECT_EQ(trayView->lastToolTip,
              QStringLiteral("Scriva (स्क्रिवा)\nTyping is impossible: Release the keys held on the keyboard."));
    EXPECT_NE(trayView->lastIcon.pixmap(32).toImage(), waiting) << "each state has its own picture";
}
