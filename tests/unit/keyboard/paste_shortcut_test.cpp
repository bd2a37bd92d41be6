// The paste shortcut chosen from a top-level window's WM_CLASS: terminals
// take Ctrl+Shift+V, xterm pastes PRIMARY with Shift+Insert, the rest Ctrl+V.
#include "paste_shortcut.h"

#include <gtest/gtest.h>

namespace {

using scriva::PasteShortcut;
using Keys = PasteShortcut::Keys;

// The two names are the two halves of WM_CLASS, instance first, and expected is the whole answer.
struct ClassCase {
    const char* name;
    const char* instanceName;
    const char* className;
    PasteShortcut expected;
};
// Shows the case's name in failure messages, where GoogleTest would otherwise dump bytes.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

// The second value is true only for Shift+Insert, the shortcut that reads PRIMARY.
constexpr PasteShortcut ctrlV{Keys::CtrlV, false};
constexpr PasteShortcut ctrlShiftV{Keys::CtrlShiftV, false};
constexpr PasteShortcut shiftInsert{Keys::ShiftInsert, true};

class PasteShortcutTable : public ::testing::TestWithParam<ClassCase> {};

// Compares keys and flag together, so the right keys with the wrong selection still fail.
TEST_P(PasteShortcutTable, FollowsTheWindowClass) {
    const ClassCase& c = GetParam();
    EXPECT_EQ(scriva::pasteShortcutForWindowClass(c.instanceName, c.className), c.expected);
}

// Either name can decide, and letter case does not matter: "main" with "KONSOLE" gives
// Ctrl+Shift+V on the class alone. "kittycat" and "xterminal" contain terminal names but are not
// equal to one, so they get Ctrl+V, as does a window with two empty names. The case names become
// part of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, PasteShortcutTable,
    ::testing::Values(ClassCase{"GnomeTerminal", "gnome-terminal-server", "Gnome-terminal", ctrlShiftV},
                      ClassCase{"Konsole", "konsole", "konsole", ctrlShiftV},
                      ClassCase{"Xfce4Terminal", "xfce4-terminal", "Xfce4-terminal", ctrlShiftV},
                      ClassCase{"Kitty", "kitty", "kitty", ctrlShiftV},
                      ClassCase{"Alacritty", "Alacritty", "Alacritty", ctrlShiftV},
                      ClassCase{"Foot", "foot", "foot", ctrlShiftV},
                      ClassCase{"OnlyTheClassKnown", "main", "KONSOLE", ctrlShiftV},
                      ClassCase{"XTerm", "xterm", "XTerm", shiftInsert},
                      ClassCase{"UXTerm", "xterm", "UXTerm", shiftInsert},
                      ClassCase{"Firefox", "Navigator", "firefox", ctrlV},
                      ClassCase{"QtProgram", "scriva_text_window", "Scriva_text_window", ctrlV},
                      // Only whole names count.
                      ClassCase{"NameWithATerminalsNameInside", "kittycat", "xterminal", ctrlV},
                      ClassCase{"NoClass", "", "", ctrlV}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
