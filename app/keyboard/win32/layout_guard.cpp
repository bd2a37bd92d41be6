#include "layout_guard.h"

namespace scriva::win32 {

bool LayoutGuard::requestEnglishIfNecessary(KeyboardApi& api) {
    if (m_checked) return false;
    m_checked = true;  // spent whatever happens below

    // With no foreground window the thread id is 0 and the layout is our own
    // thread's; the request below then reaches no window.
    const WindowHandle window = api.foregroundWindow();
    const LayoutHandle current = api.keyboardLayout(api.windowThread(window));
    // Only the low 8 bits of the language id: 0x0409, 0x0809, 0x4009, ... all count as English.
    if ((current & 0xFF) == englishLanguage) return false;

    // Both loads, in this order, every time.
    const LayoutHandle first = api.loadKeyboardLayout(firstEnglishLayout, loadFlags);
    const LayoutHandle second = api.loadKeyboardLayout(secondEnglishLayout, loadFlags);
    const LayoutHandle chosen = first != 0 ? first : second;
    if (chosen == 0) return false;

    api.requestInputLanguageChange(window, chosen);
    return true;
}

}  // namespace scriva::win32
