#include "landing_check.h"

namespace scriva::win32 {

const LandingCheck::Own& LandingCheck::own(KeyboardApi& api) {
    if (!m_own) {
        const ProcessId process = api.currentProcess();
        // Unreadable, this process counts as a program the user started
        // normally: not elevated, medium level.
        m_own = Own{process, api.currentProcessElevated().value_or(false),
                    api.processIntegrityLevel(process).value_or(mediumIntegrity)};
    }
    return *m_own;
}

bool LandingCheck::runsAboveUs(KeyboardApi& api, WindowHandle window, ProcessId process) {
    // An elevated Scriva reaches every window of the desktop.
    if (own(api).elevated) return false;
    if (m_lastForeground && m_lastForeground->window == window && m_lastForeground->process == process) {
        return m_lastForeground->aboveUs;
    }
    // User Interface Privilege Isolation drops keys sent to a process of a
    // higher level, and neither SendInput's answer nor its last error says
    // so. A level we may not read belongs to such a process (an
    // administrator's or the system's).
    const std::optional<IntegrityLevel> level = api.processIntegrityLevel(process);
    const bool aboveUs = !level || *level > own(api).integrity;
    m_lastForeground = Foreground{window, process, aboveUs};
    return aboveUs;
}

std::optional<TypingBlock> LandingCheck::whyTypingWouldNotLand(KeyboardApi& api) {
    const WindowHandle window = api.foregroundWindow();
    if (window == 0) return TypingBlock::NoFocus;

    const ProcessId process = api.windowProcess(window);
    if (process == 0) return TypingBlock::NoFocus;  // the window has gone meanwhile
    if (process == own(api).process) return TypingBlock::OwnWindow;

    if (!api.threadHasFocusOrActiveWindow(api.windowThread(window))) return TypingBlock::NoFocus;

    if (runsAboveUs(api, window, process)) return TypingBlock::ElevatedTarget;

    // The side-neutral codes report either side: VK_SHIFT, VK_CONTROL and
    // VK_MENU are down while the left or the right key is, and AltGr is the
    // right Alt (with a left Ctrl that Windows adds on layouts that have
    // AltGr). The logo keys have no side-neutral code.
    for (const int key : {vk::shift, vk::control, vk::alt, vk::leftWindows, vk::rightWindows}) {
        if (api.keyDown(key)) return TypingBlock::ModifierHeld;
    }
    return std::nullopt;
}

}  // namespace scriva::win32
