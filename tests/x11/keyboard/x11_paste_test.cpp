// The clipboard paster pasting into real programs on a private X server:
// xterm running `cat > file` (Shift+Insert, from PRIMARY) and a small Qt
// window (Ctrl+V). What arrives must be exactly the text, and afterwards the
// selections must hold what xclip put there before, or nothing where they
// held nothing; what the user copies while a paste waits stays.
#include "x11/clipboard_paster.h"

#include "run_task.h"
#include "typing_targets.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>

#include <memory>
#include <optional>
#include <vector>

// X11 last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "display_keeper.h"
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using scriva::PasteOutcome;
using scriva::test::spinUntil;
using scriva::test::TypingTarget;
using scriva::x11::X11ClipboardPaster;

// selection as xclip names it: clipboard, primary.
Window ownerOf(const char* selection) {
    Display* display = DisplayKeeper::display;
    return XGetSelectionOwner(display, XInternAtom(display, QByteArray(selection).toUpper().constData(), False));
}

// Waits until neither selection has an owner: the server lets them go
// with the connection of a program that ended, once it has seen it close.
bool selectionsEmpty() {
    return spinUntil([] { return ownerOf("clipboard") == None && ownerOf("primary") == None; }, 20s);
}

// What a selection holds in one format, as another program (xclip) reads
// it; none where it is refused or has no owner. The event loop runs
// meanwhile: the paster answers from this process.
std::optional<QByteArray> readSelection(const char* selection, const QString& target) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QLatin1String(selection),
                                          QStringLiteral("-t"), target});
    spinUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20s);
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return std::nullopt;
    return xclip.readAllStandardOutput();
}

// A selection's owner before the paste: xclip, in the foreground, until it loses the selection.
struct Content {
    const char* selection;
    QString target;
    QByteArray data;
};

class Xclips {
public:
    ~Xclips() {
        for (auto& xclip : m_running) {
            xclip->kill();
            xclip->waitForFinished(5000);
        }
    }
    QProcess* offer(const Content& content) {
        auto xclip = std::make_unique<QProcess>();
        xclip->setStandardOutputFile(QProcess::nullDevice());
        xclip->setStandardErrorFile(QProcess::nullDevice());
        const Window before = ownerOf(content.selection);
        xclip->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-i"), QStringLiteral("-selection"),
                                               QLatin1String(content.selection), QStringLiteral("-t"), content.target});
        xclip->waitForStarted(5000);
        xclip->write(content.data);
        xclip->closeWriteChannel();
        const bool owns = spinUntil([&] {
            const Window owner = ownerOf(content.selection);
            return owner != None && owner != before;
        }, 20s);
        EXPECT_TRUE(owns) << "xclip did not take " << content.selection;
        m_running.push_back(std::move(xclip));
        return m_running.back().get();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_running;
};

// Bytes no text format would carry, in a format of their own.
QByteArray binary() {
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i) bytes.append(static_cast<char>((i * 7) % 256));
    return bytes;
}

QString pastedText() { return QString::fromUtf8("नमस्ते 😀 क्षत्रिय, Hello ½ « » "); }

// Both selections held before, in formats a text reader would not pick.
std::vector<Content> heldBefore() {
    return {{"clipboard", QStringLiteral("image/png"), binary()},
            {"primary", QStringLiteral("UTF8_STRING"), QString::fromUtf8("primary before ✓ कॉपी").toUtf8()}};
}

// Each selection holds what it held before, in the same format, or has no owner where it had none.
void expectHeld(const std::vector<Content>& contents) {
    for (const char* selection : {"clipboard", "primary"}) {
        SCOPED_TRACE(selection);
        const auto content = std::find_if(contents.begin(), contents.end(),
                                          [&](const Content& c) { return qstrcmp(c.selection, selection) == 0; });
        if (content == contents.end()) {
            EXPECT_EQ(ownerOf(selection), static_cast<Window>(None));
            continue;
        }
        const std::optional<QByteArray> data = readSelection(selection, content->target);
        ASSERT_TRUE(data.has_value());
        EXPECT_TRUE(*data == content->data) << data->size() << " bytes against " << content->data.size();
    }
}

// A focused top-level window that never reads anything, with the given WM_CLASS.
class SilentWindow {
public:
    explicit SilentWindow(const char* className) {
        Display* display = DisplayKeeper::display;
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
        std::string instance = QString::fromLatin1(className).toLower().toStdString();
        std::string windowClass = className;
        XClassHint hint{instance.data(), windowClass.data()};
        XSetClassHint(display, m_window, &hint);
        XMapWindow(display, m_window);
        XSync(display, False);
        m_focused = spinUntil([&] {
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, m_window, &attributes);
            if (attributes.map_state != IsViewable) return false;
            XSetInputFocus(display, m_window, RevertToParent, CurrentTime);
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus == m_window;
        });
    }
    ~SilentWindow() {
        XDestroyWindow(DisplayKeeper::display, m_window);
        XSync(DisplayKeeper::display, False);
    }
    bool focused() const { return m_focused; }

private:
    Window m_window = None;
    bool m_focused = false;
};

struct PasteCase {
    const char* name;
    TypingTarget::Kind target;
    bool heldBefore;  // else both selections empty
};
void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class PasteInto : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteInto, ArrivesExactlyIsReadAndTheSelectionsComeBack) {
    const PasteCase& c = GetParam();
    TypingTarget target(c.target, QStringLiteral(SCRIVA_TEXT_WINDOW));
    ASSERT_TRUE(target.ready());
    ASSERT_TRUE(target.focus());
    ASSERT_TRUE(selectionsEmpty());
    Xclips xclips;
    const std::vector<Content> before = c.heldBefore ? heldBefore() : std::vector<Content>{};
    for (const Content& content : before) xclips.offer(content);
    expectHeld(before);

    const auto paster = X11ClipboardPaster::open();
    ASSERT_NE(paster, nullptr);
    // Read long before this; a generous limit keeps a slow machine from turning Read into Deadline.
    const PasteOutcome outcome = scriva::test::run(paster->paste(pastedText(), 30s), 60s);
    EXPECT_EQ(outcome, PasteOutcome::Read);
    EXPECT_EQ(target.waitFor(pastedText()).toStdString(), pastedText().toStdString());
    expectHeld(before);

    // A second paste keeps what the first put back: served from memory now.
    target.clear();
    EXPECT_EQ(scriva::test::run(paster->paste(QStringLiteral("again "), 30s), 60s), PasteOutcome::Read);
    EXPECT_EQ(target.waitFor(QStringLiteral("again ")).toStdString(), "again ");
    expectHeld(before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PasteInto,
    ::testing::Values(PasteCase{"XtermAfterACopy", TypingTarget::Kind::XTerm, true},
                      PasteCase{"XtermOnEmptySelections", TypingTarget::Kind::XTerm, false},
                      PasteCase{"QtWindowAfterACopy", TypingTarget::Kind::QtWindow, true},
                      PasteCase{"QtWindowOnEmptySelections", TypingTarget::Kind::QtWindow, false}),
    [](const auto& param) { return std::string(param.param.name); });

// A window that never reads: the paste ends at its deadline, and the
// selections come back; as XTerm, PRIMARY is taken and comes back too.
struct SilentCase {
    const char* name;
    const char* windowClass;
    bool heldBefore;
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class SilentReader : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentReader, GetsDeadlineAndTheSelectionsComeBack) {
    const SilentCase& c = GetParam();
    SilentWindow window(c.windowClass);
    ASSERT_TRUE(window.focused());
    ASSERT_TRUE(selectionsEmpty());
    Xclips xclips;
    const std::vector<Content> before = c.heldBefore ? heldBefore() : std::vector<Content>{};
    for (const Content& content : before) xclips.offer(content);

    const auto paster = X11ClipboardPaster::open();
    ASSERT_NE(paster, nullptr);
    EXPECT_EQ(scriva::test::run(paster->paste(pastedText(), 1500ms), 60s), PasteOutcome::Deadline);
    expectHeld(before);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SilentReader,
    ::testing::Values(SilentCase{"PlainWindowAfterACopy", "Plain", true},
                      SilentCase{"PlainWindowOnEmptySelections", "Plain", false},
                      SilentCase{"XTermClassAfterACopy", "XTerm", true},
                      SilentCase{"XTermClassOnEmptySelections", "XTerm", false}),
    [](const auto& param) { return std::string(param.param.name); });

// What the user copies while the paste waits stays on the clipboard.
TEST(X11Paste, ACopyDuringTheWaitStays) {
    SilentWindow window("Plain");
    ASSERT_TRUE(window.focused());
    ASSERT_TRUE(selectionsEmpty());
    Xclips xclips;
    QProcess* first = xclips.offer({"clipboard", QStringLiteral("UTF8_STRING"), "copied before"});
    const auto paster = X11ClipboardPaster::open();
    ASSERT_NE(paster, nullptr);
    auto paste = paster->paste(pastedText(), 30s);
    // The paster has taken the clipboard once the first xclip has given up.
    ASSERT_TRUE(spinUntil([&] { return first->state() == QProcess::NotRunning; }, 20s));
    xclips.offer({"clipboard", QStringLiteral("UTF8_STRING"), "copied meanwhile"});
    EXPECT_EQ(scriva::test::run(std::move(paste), 60s), PasteOutcome::Deadline);
    EXPECT_EQ(readSelection("clipboard", QStringLiteral("UTF8_STRING")), QByteArray("copied meanwhile"));
}

// Another program that reads the new clipboard (a clipboard manager, say)
// gets the text, but that is no read by the focused window.
TEST(X11Paste, AnotherProgramReadingTheTextIsNoRead) {
    SilentWindow window("Plain");
    ASSERT_TRUE(window.focused());
    const auto paster = X11ClipboardPaster::open();
    ASSERT_NE(paster, nullptr);
    ASSERT_TRUE(selectionsEmpty());
    auto paste = paster->paste(pastedText(), 3s);
    ASSERT_TRUE(spinUntil([] { return ownerOf("clipboard") != None; }, 20s));
    EXPECT_EQ(readSelection("clipboard", QStringLiteral("UTF8_STRING")), pastedText().toUtf8());
    // Latin-1 cannot hold Devanagari: STRING is refused rather than garbled.
    EXPECT_EQ(readSelection("clipboard", QStringLiteral("STRING")), std::nullopt);
    EXPECT_EQ(scriva::test::run(std::move(paste), 60s), PasteOutcome::Deadline);
    EXPECT_EQ(ownerOf("clipboard"), static_cast<Window>(None));
}

// The program's own text fields read the clipboard through Qt, which waits
// for the owner's answer on the UI thread. The paster answers from a thread
// of its own: such a read gets the text while a paste offers it, and what
// the clipboard held before once it is put back.
TEST(X11Paste, TheProgramsOwnClipboardReadsAreAnsweredWhileThePasterOwnsIt) {
    ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) << "needs SCRIVA_TEST_GUI";
    SilentWindow window("Plain");
    ASSERT_TRUE(window.focused());
    ASSERT_TRUE(selectionsEmpty());
    Xclips xclips;
    xclips.offer({"clipboard", QStringLiteral("UTF8_STRING"), QByteArray("held before")});
    const auto paster = X11ClipboardPaster::open();
    ASSERT_NE(paster, nullptr);
    auto paste = paster->paste(pastedText(), 3s);
    ASSERT_TRUE(spinUntil([] { return readSelection("clipboard", QStringLiteral("UTF8_STRING")) == pastedText().toUtf8(); },
                          20s));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), pastedText());
    scriva::test::run(std::move(paste), 60s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));
}

// A paster that goes away while its paste waits: the paste ends, and
// touches nothing of it; the connection is closed, so the clipboard has no owner.
TEST(X11Paste, APasterGoneWhileItsPasteWaitsEndsThePasteQuietly) {
    SilentWindow window("Plain");
    ASSERT_TRUE(window.focused());
    auto paster = X11ClipboardPaster::open();
    ASSERT_NE(paster, nullptr);
    ASSERT_TRUE(selectionsEmpty());
    auto paste = paster->paste(pastedText(), 30s);
    ASSERT_TRUE(spinUntil([] { return ownerOf("clipboard") != None; }, 20s));
    paster.reset();
    EXPECT_EQ(scriva::test::run(std::move(paste), 60s), PasteOutcome::Deadline);
    EXPECT_TRUE(selectionsEmpty());
}

// Under a window manager the focus window sits in a frame: the client below
// it, with the window manager's WM_STATE, tells xterm by its class, which
// pastes only with Shift+Insert from PRIMARY.
TEST(X11Paste, UnderAWindowManagerTheClientsClassChoosesTheShortcut) {
    if (QStandardPaths::findExecutable(QStringLiteral("twm")).isEmpty()) {
        GTEST_SKIP() << "twm is not installed (scripts/setup.sh installs it)";
    }
    QProcess windowManager;
    windowManager.setStandardOutputFile(QProcess::nullDevice());
    windowManager.setStandardErrorFile(QProcess::nullDevice());
    windowManager.start(QStringLiteral("twm"), {QStringLiteral("-f"), QStringLiteral(SCRIVA_TWMRC)});
    ASSERT_TRUE(windowManager.waitForStarted(5000));
    const auto stop = qScopeGuard([&] {
        windowManager.kill();
        windowManager.waitForFinished(5000);
    });
    // Managing once it selects the root's redirection, which only one client may.
    ASSERT_TRUE(spinUntil([] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(DisplayKeeper::display, DefaultRootWindow(DisplayKeeper::display), &attributes);
        return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    }, 20s));

    TypingTarget xterm(TypingTarget::Kind::XTerm, QStringLiteral(SCRIVA_TEXT_WINDOW));
    ASSERT_TRUE(xterm.ready());
    ASSERT_TRUE(xterm.focus());
    const auto paster = X11ClipboardPaster::open();
    ASSERT_NE(paster, nullptr);
    EXPECT_EQ(scriva::test::run(paster->paste(pastedText(), 30s), 60s), PasteOutcome::Read);
    EXPECT_EQ(xterm.waitFor(pastedText()).toStdString(), pastedText().toStdString());
}

}  // namespace
