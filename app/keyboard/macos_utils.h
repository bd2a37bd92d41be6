#pragma once

#include "keyboard_platform.h"

namespace scriva {

// The macOS counterpart of WindowsUtils and LinuxUtils. Scriva does not type
// on macOS: the part offers nothing.
class MacOSUtils final : public KeyboardPlatform {
public:
    std::optional<TypingUnavailable> typingUnavailable() override { return std::nullopt; }
    std::shared_ptr<KeyEventSink> keySink() override { return nullptr; }
};

}  // namespace scriva
