#pragma once

#include <string_view>

namespace scriva {

// The keys that make a window paste, and which selection it pastes from.
struct PasteShortcut {
    enum class Keys {
        CtrlV,
        CtrlShiftV,   // terminals, where Ctrl+V is a control character
        ShiftInsert,  // xterm: pastes PRIMARY, not CLIPBOARD
    };
    Keys keys = Keys::CtrlV;
    bool needsPrimary = false;  // the text must be offered as PRIMARY too

    friend bool operator==(const PasteShortcut&, const PasteShortcut&) = default;
};

// The shortcut for an X11 top-level window, from the two names of its
// WM_CLASS (instance and class), compared without regard to case.
PasteShortcut pasteShortcutForWindowClass(std::string_view instanceName, std::string_view className);

}  // namespace scriva
