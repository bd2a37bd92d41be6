#include "windows_utils.h"

#include "typing.h"

namespace scriva {

class WindowsUtils::UnicodeKeySink final : public UnitKeyEventSink {
public:
    explicit UnicodeKeySink(std::shared_ptr<win32::KeyboardApi> api) : m_api(std::move(api)) {}

protected:
    bool sendUnitKey(char16_t unit, bool keyUp) override { return m_api->sendUnicodeKey(unit, keyUp); }

private:
    std::shared_ptr<win32::KeyboardApi> m_api;
};

WindowsUtils::WindowsUtils(std::shared_ptr<win32::KeyboardApi> api)
    : m_api(std::move(api)), m_sink(std::make_shared<UnicodeKeySink>(m_api)) {}

WindowsUtils::~WindowsUtils() = default;

QCoro::Task<> WindowsUtils::typeText(QString text, double typingSpeed) {
    return scriva::typeText(m_sink, std::move(text), typingSpeed, waitPrecisely, pauseListener());
}

QCoro::Task<bool> WindowsUtils::switchKeyboardIfNecessary() {
    if (!m_guard.requestEnglishIfNecessary(*m_api)) co_return false;
    // Let the window switch before the caller tells the user. Nothing of this
    // object is touched after the wait: the screen may be gone by then.
    co_await waitPrecisely(std::chrono::milliseconds(100));
    co_return true;
}

}  // namespace scriva
