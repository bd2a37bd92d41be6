/*
 * Opens X11 typing once at construction and hands the typist out as the key sink. A Wayland
 * session gets no connection, which leaves the typist and the paster null from then on. Only a
 * failure for want of a free keycode is tried again, when typingUnavailable() or keySink() is next
 * asked.
 */
#include "linux_utils.h"

#include "keyboard_log.h"
#include "x11/clipboard_paster.h"
#include "x11/connection.h"
#include "x11/spare_keycode_typist.h"

#include <QtGlobal>

namespace scriva {

namespace {

// How often a typist that could not be opened is tried again.
constexpr std::chrono::seconds kRetryOpen(1);

bool isWaylandSession() {
    // Under Wayland, X11 clients (XWayland) cannot send keys to Wayland windows.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

}  // namespace

LinuxUtils::LinuxUtils() : m_wayland(isWaylandSession()) {
    if (m_wayland) return;
    m_connection = x11::Connection::open();
    openTypist();
}

LinuxUtils::~LinuxUtils() = default;

void LinuxUtils::openTypist() {
    // Without a connection no attempt is made, so m_noFreeKeycode stays false.
    if (m_typist || !m_connection) return;
    const auto now = std::chrono::steady_clock::now();
    // The zero time point means never tried, so the first attempt always goes through. After a
    // failure at 10.0 s, a call at 10.4 s returns here and one at 11.0 s tries again.
    if (m_triedAt != std::chrono::steady_clock::time_point{} && now - m_triedAt < kRetryOpen) return;
    m_triedAt = now;
    auto opened = x11::SpareKeycodeTypist::open(m_connection);
    m_typist = std::move(opened.typist);
    const bool noFreeKeycode = !m_typist && opened.failure == x11::KeycodeClaim::Failure::NoFreeKeycode;
    // Logged only when the state changes, or repeated failed retries would fill the log.
    if (noFreeKeycode && !m_noFreeKeycode) qCWarning(lcKeyboard) << "No free keycode to type through";
    if (m_typist && m_noFreeKeycode) qCInfo(lcKeyboard) << "A keycode is free again: typing works";
    m_noFreeKeycode = noFreeKeycode;
}

std::optional<TypingUnavailable> LinuxUtils::typingUnavailable() {
    if (m_noFreeKeycode) openTypist();
    if (m_typist) return std::nullopt;
    if (m_noFreeKeycode) {
        return TypingUnavailable{QStringLiteral("linux_no_keycode_title"), QStringLiteral("linux_no_keycode_content")};
    }
    return TypingUnavailable{QStringLiteral("linux_wayland_title"), QStringLiteral("linux_wayland_content")};
}

std::shared_ptr<KeyEventSink> LinuxUtils::keySink() {
    if (m_noFreeKeycode) openTypist();
    return m_typist;
}

std::shared_ptr<ClipboardPaster> LinuxUtils::paster() {
    // Tried once: a display that cannot paste now will not later.
    if (!m_pasterTried && m_typist) {
        // Set only once a typist exists, so a call before that does not use up the single try.
        m_pasterTried = true;
        m_paster = x11::X11ClipboardPaster::open();
        if (!m_paster) qCWarning(lcKeyboard) << "Texts cannot be pasted on this display: they are typed";
    }
    return m_paster;
}

}  // namespace scriva
