#pragma once

// Whether keys sent now would reach the window the user typed into. Qt-free,
// so that it builds with MinGW.

#include "typing_block.h"
#include "keyboard_api.h"

#include <optional>

namespace scriva::win32 {

// Asked before a text is taken and before every typed character, so it reads
// what is slow to read (the elevation of this process and of the foreground
// window's process) once and keeps it: ours for good, the foreground's until
// another window comes to the foreground.
class LandingCheck {
public:
    // Why a key sent now would not land, in this order: no foreground window
    // (NoFocus); it is one of this process's own windows (OwnWindow); its
    // thread has neither a focus nor an active window (NoFocus); its process
    // runs at a higher integrity level than ours, or its level cannot be read,
    // while we are not elevated (ElevatedTarget); Shift, Ctrl, Alt, AltGr or a
    // Windows logo key is held (ModifierHeld). Nothing when the key would land.
    std::optional<TypingBlock> whyTypingWouldNotLand(KeyboardApi& api);

private:
    struct Own {
        ProcessId process;
        bool elevated;
        IntegrityLevel integrity;
    };
    struct Foreground {
        WindowHandle window;
        ProcessId process;
        bool aboveUs;
    };

    const Own& own(KeyboardApi& api);
    bool runsAboveUs(KeyboardApi& api, WindowHandle window, ProcessId process);

    std::optional<Own> m_own;
    std::optional<Foreground> m_lastForeground;
};

}  // namespace scriva::win32
