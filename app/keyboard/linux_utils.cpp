#include "linux_utils.h"

#include "typing.h"
#include "x11/clipboard_paster.h"
#include "x11/spare_keycode_typist.h"

#include <QtGlobal>

namespace scriva {

namespace {

bool isWaylandSession() {
    // Under Wayland, X11 clients (XWayland) cannot send keys to Wayland windows.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

}  // namespace

LinuxUtils::LinuxUtils() {
    if (isWaylandSession()) return;
    auto opened = x11::SpareKeycodeTypist::open();
    m_typist = std::move(opened.typist);
    m_noFreeKeycode = !m_typist && opened.failure == x11::SpareKeycodeTypist::OpenFailure::NoFreeKeycode;
}

LinuxUtils::~LinuxUtils() = default;

QCoro::Task<> LinuxUtils::typeCharacters(QString text, double typingSpeed, std::shared_ptr<TypingControl> control) {
    if (!m_typist) throw TypingUnavailableError();
    co_await scriva::typeText(m_typist, std::move(text), typingSpeed, pacedWait(), pauseListener(), std::move(control));
}

std::weak_ptr<KeyEventSink> LinuxUtils::keySink() const {
    // Where typing is impossible altogether, typingUnavailable() says so.
    return m_typist;
}

std::shared_ptr<ClipboardPaster> LinuxUtils::clipboardPaster() const {
    if (!m_paster && m_typist) m_paster = x11::X11ClipboardPaster::open();
    return m_paster;
}

// X11 keys go as Unicode keysyms, whatever the layout: nothing to switch.
QCoro::Task<bool> LinuxUtils::switchKeyboardIfNecessary() { co_return false; }

std::optional<TypingUnavailable> LinuxUtils::typingUnavailable() const {
    if (m_typist) return std::nullopt;
    if (m_noFreeKeycode) {
        return TypingUnavailable{QStringLiteral("linux_no_keycode_title"), QStringLiteral("linux_no_keycode_content")};
    }
    return TypingUnavailable{QStringLiteral("linux_wayland_title"), QStringLiteral("linux_wayland_content")};
}

}  // namespace scriva
