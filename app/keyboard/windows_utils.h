#pragma once

#include "keyboard_platform.h"
#include "win32/keyboard_api.h"
#include "win32/layout_guard.h"

#include <memory>

namespace scriva {

// Keyboard output on Windows: Unicode key events through SendInput, one call
// per event, sent only while they would land (win32::LandingCheck), and the
// layout guard. The user32 calls come through a win32::KeyboardApi, so the
// same class runs over a fake where there is no user32.
class WindowsUtils final : public KeyboardPlatform {
public:
    // paster: how texts are pasted; none where the clipboard cannot be used.
    explicit WindowsUtils(std::shared_ptr<win32::KeyboardApi> api, std::shared_ptr<ClipboardPaster> paster = {});
    ~WindowsUtils() override;

    std::optional<TypingUnavailable> typingUnavailable() override { return std::nullopt; }
    std::shared_ptr<KeyEventSink> keySink() override;
    std::shared_ptr<ClipboardPaster> paster() override { return m_paster; }

    QCoro::Task<bool> switchKeyboardIfNecessary() override;
    void resetKeyboardCheck() override { m_guard.reset(); }
    // The layout guard's flag: spent (true) until resetKeyboardCheck() re-arms it.
    bool keyboardChecked() const { return m_guard.checked(); }

private:
    class UnicodeKeySink;
    std::shared_ptr<win32::KeyboardApi> m_api;
    std::shared_ptr<UnicodeKeySink> m_sink;
    std::shared_ptr<ClipboardPaster> m_paster;
    win32::LayoutGuard m_guard;
};

}  // namespace scriva
