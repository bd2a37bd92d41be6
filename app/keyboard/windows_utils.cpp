#include "windows_utils.h"

#include "keyboard_log.h"
#include "typing.h"
#include "win32/landing_check.h"

namespace scriva {

class WindowsUtils::UnicodeKeySink final : public UnitKeyEventSink {
public:
    explicit UnicodeKeySink(std::shared_ptr<win32::KeyboardApi> api) : m_api(std::move(api)) {}

    std::optional<TypingBlock> blockedNow() override { return m_landing.whyTypingWouldNotLand(*m_api); }
    std::uint64_t focusedWindow() override { return m_api->foregroundWindow(); }
    void textEnded(std::span<const TypedCharacter>) override { m_refusalReported = false; }

protected:
    bool sendUnitKey(char16_t unit, bool keyUp) override {
        const bool inserted = m_api->sendUnicodeKey(unit, keyUp);
        if (!inserted && !m_refusalReported) {
            m_refusalReported = true;
            // Typing waits and sends again; said once per text, not per retry.
            qCWarning(lcKeyboard) << "SendInput did not insert a key event (secure desktop or locked "
                                     "session?); typing waits until it does";
        }
        return inserted;
    }

private:
    std::shared_ptr<win32::KeyboardApi> m_api;
    win32::LandingCheck m_landing;
    bool m_refusalReported = false;
};

WindowsUtils::WindowsUtils(std::shared_ptr<win32::KeyboardApi> api, std::shared_ptr<ClipboardPaster> paster)
    : m_api(std::move(api)), m_sink(std::make_shared<UnicodeKeySink>(m_api)), m_paster(std::move(paster)) {}

WindowsUtils::~WindowsUtils() = default;

std::shared_ptr<KeyEventSink> WindowsUtils::keySink() { return m_sink; }

QCoro::Task<bool> WindowsUtils::switchKeyboardIfNecessary() {
    if (!m_guard.requestEnglishIfNecessary(*m_api)) co_return false;
    // Let the window switch before the caller tells the user. Nothing of this
    // object is touched after the wait: the screen may be gone by then.
    co_await waitPrecisely(std::chrono::milliseconds(100));
    co_return true;
}

}  // namespace scriva
