#include "windows_utils.h"

#include "typing.h"

namespace scriva {

class WindowsUtils::UnicodeKeySink final : public UnitKeyEventSink {
public:
    explicit UnicodeKeySink(std::shared_ptr<win32::KeyboardApi> api) : api_(std::move(api)) {}

protected:
    void sendUnitKey(char16_t unit, bool keyUp) override { api_->sendUnicodeKey(unit, keyUp); }

private:
    std::shared_ptr<win32::KeyboardApi> api_;
};

WindowsUtils::WindowsUtils(std::shared_ptr<win32::KeyboardApi> api)
    : api_(std::move(api)), sink_(std::make_shared<UnicodeKeySink>(api_)) {}

WindowsUtils::~WindowsUtils() = default;

QCoro::Task<> WindowsUtils::typeText(QString text, double typingSpeed) {
    return scriva::typeText(sink_, std::move(text), typingSpeed);
}

QCoro::Task<bool> WindowsUtils::switchKeyboardIfNecessary() {
    if (!guard_.requestEnglishIfNecessary(*api_)) co_return false;
    // Let the window switch before the caller tells the user. Nothing of this
    // object is touched after the wait: the screen may be gone by then.
    co_await waitPrecisely(std::chrono::milliseconds(100));
    co_return true;
}

}  // namespace scriva
