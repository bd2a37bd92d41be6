/*
 * Chooses the platform part at compile time and gives it to a new KeyboardOutput, which owns it.
 * Each call builds a separate keyboard, so sharing one means passing the returned pointer on.
 */
#include "keyboard_output.h"

#if defined(_WIN32)
#include "win32/user32_keyboard_api.h"
#include "windows_clipboard_paster.h"
#include "windows_utils.h"
#elif defined(__linux__)
#include "linux_utils.h"
#else
#include "macos_utils.h"
#endif

namespace scriva {

std::shared_ptr<KeyboardOutput> createPlatformKeyboard() {
#if defined(_WIN32)
    return std::make_shared<KeyboardOutput>(std::make_unique<WindowsUtils>(
        std::make_shared<win32::User32KeyboardApi>(), std::make_shared<WindowsClipboardPaster>()));
#elif defined(__linux__)
    return std::make_shared<KeyboardOutput>(std::make_unique<LinuxUtils>());
#else
    return std::make_shared<KeyboardOutput>(std::make_unique<MacOSUtils>());
#endif
}

}  // namespace scriva
