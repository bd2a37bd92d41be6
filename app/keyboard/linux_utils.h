#pragma once

#include "keyboard_platform.h"

#include <chrono>
#include <memory>

namespace scriva {

namespace x11 {
class Connection;
class SpareKeycodeTypist;
}  // namespace x11

// Keyboard output on Linux: X11 through XTest with Unicode keysyms, over one
// connection to the X server for the process. A Wayland session, or one
// without an X display, cannot take synthesised keys for its windows, and an
// X display without a free keycode gives no way to type them; typing is then
// refused and typingUnavailable() says why. Where that may change (a keycode
// that another copy gives back), it is tried again when asked, at most once
// a second.
//
// The layout guard never switches: characters are typed through keycodes of
// our own, each pressed with the XKB group that holds its character, so the
// active layout does not change what arrives.
class LinuxUtils final : public KeyboardPlatform {
public:
    LinuxUtils();
    ~LinuxUtils() override;

    std::optional<TypingUnavailable> typingUnavailable() override;
    // A real window other than ours has the focus and no modifier is down.
    std::shared_ptr<KeyEventSink> keySink() override;
    // Made at the first paste: it serves the selections it takes for as long
    // as the program runs.
    std::shared_ptr<ClipboardPaster> paster() override;

    // The connection the typist uses; null without one.
    std::shared_ptr<x11::Connection> connection() const { return m_connection; }

private:
    // Opens the typist where it is not open, unless tried within the last second.
    void openTypist();

    bool m_wayland = false;
    std::shared_ptr<x11::Connection> m_connection;
    std::shared_ptr<x11::SpareKeycodeTypist> m_typist;
    std::shared_ptr<ClipboardPaster> m_paster;
    bool m_pasterTried = false;
    bool m_noFreeKeycode = false;
    std::chrono::steady_clock::time_point m_triedAt{};
};

}  // namespace scriva
