#pragma once

// Why a text typed now would not land where the user wants it. Qt-free, so
// that the Windows layer (built with MinGW for the Wine tests) shares it.

namespace scriva {

enum class TypingBlock {
    NoFocus,         // no window has the keyboard focus: the keys would go nowhere
    OwnWindow,       // Scriva's own window has it: the text would be lost there
    ModifierHeld,    // Shift, Ctrl, Alt, AltGr or a logo key is down: letters would become shortcuts
    ElevatedTarget,  // Windows: the window runs as administrator and drops our keys silently
    KeysRefused,     // Windows: the system did not take a key event (secure desktop, locked session)
    Paused,          // the user paused typing
    FocusMoved,      // the focus left the window a text began in: the rest waits for that window
};

}  // namespace scriva
