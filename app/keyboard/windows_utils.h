#pragma once

#include "keyboard_output.h"
#include "win32/keyboard_api.h"
#include "win32/layout_guard.h"

#include <memory>

namespace scriva {

// Keyboard output on Windows: Unicode key events through SendInput, one call
// per event, and the layout guard. The user32 calls come through a
// win32::KeyboardApi, so the same class runs over a fake where there is no user32.
class WindowsUtils : public KeyboardOutput {
public:
    explicit WindowsUtils(std::shared_ptr<win32::KeyboardApi> api);
    ~WindowsUtils() override;

    QCoro::Task<> typeText(QString text, double typingSpeed) override;
    QCoro::Task<bool> switchKeyboardIfNecessary() override;
    void resetKeyboardCheck() override { guard_.reset(); }
    bool keyboardChecked() const override { return guard_.checked(); }

private:
    class UnicodeKeySink;
    std::shared_ptr<win32::KeyboardApi> api_;
    std::shared_ptr<UnicodeKeySink> sink_;
    win32::LayoutGuard guard_;
};

}  // namespace scriva
