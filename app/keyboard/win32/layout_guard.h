#pragma once

#include "keyboard_api.h"

namespace scriva::win32 {

// Makes sure the foreground window types with an English layout, once until
// re-armed. Qt-free; the caller lets a requested switch settle.
class LayoutGuard {
public:
    static constexpr char16_t firstEnglishLayout[] = u"00000409";   // English (United States), preferred
    static constexpr char16_t secondEnglishLayout[] = u"00004009";  // English (India)
    static constexpr unsigned loadFlags = 1;                        // KLF_ACTIVATE
    static constexpr unsigned englishLanguage = 0x09;               // low 8 bits of the language id

    // Armed (false) or spent (true).
    bool checked() const { return m_checked; }
    void reset() { m_checked = false; }

    // Spends the guard and, when the foreground window's layout is not
    // English, loads both English layouts and asks the window to switch to the
    // first that loaded. True when a switch was requested. A spent guard
    // returns false without calling anything.
    bool requestEnglishIfNecessary(KeyboardApi& api);

private:
    bool m_checked = false;
};

}  // namespace scriva::win32
