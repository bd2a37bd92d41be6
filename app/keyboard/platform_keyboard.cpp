#include "keyboard_output.h"

namespace scriva {

// Filled in as the platform implementations land.
std::unique_ptr<KeyboardOutput> createPlatformKeyboard() { return nullptr; }

}  // namespace scriva
