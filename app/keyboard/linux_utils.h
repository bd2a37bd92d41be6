#pragma once

#include "keyboard_output.h"

#include <memory>
#include <stdexcept>

namespace scriva {

namespace x11 {
class SpareKeycodeTypist;
}

// Thrown by typeText where this session cannot receive synthesised keys.
class TypingUnavailableError : public std::runtime_error {
public:
    TypingUnavailableError() : std::runtime_error("typing is unavailable in this session") {}
};

// Keyboard output on Linux: X11 through XTest with Unicode keysyms. A Wayland
// session, or one without an X display, cannot take synthesised keys for its
// windows, and an X display without a free keycode gives no way to type them;
// typing is then refused and typingUnavailable() says why.
//
// The layout guard never switches: characters are typed through keycodes of
// our own, each pressed with the XKB group that holds its character, so the
// active layout does not change what arrives. It keeps the armed/spent flag
// all the same.
class LinuxUtils : public KeyboardOutput {
public:
    LinuxUtils();
    ~LinuxUtils() override;

    QCoro::Task<bool> switchKeyboardIfNecessary() override;
    void resetKeyboardCheck() override {}
    std::optional<TypingUnavailable> typingUnavailable() const override;

protected:
    QCoro::Task<> typeCharacters(QString text, double typingSpeed, std::shared_ptr<TypingControl> control) override;
    // A real window other than ours has the focus and no modifier is down.
    std::weak_ptr<KeyEventSink> keySink() const override;
    // Made at the first paste: a connection of its own that serves the
    // selections it takes for as long as this keyboard lives.
    std::shared_ptr<ClipboardPaster> clipboardPaster() const override;

private:
    std::shared_ptr<x11::SpareKeycodeTypist> m_typist;
    mutable std::shared_ptr<ClipboardPaster> m_paster;
    bool m_noFreeKeycode = false;
};

}  // namespace scriva
