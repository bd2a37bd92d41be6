#pragma once

namespace scriva {

// The macOS counterpart of WindowsUtils and LinuxUtils. Scriva does not type
// on macOS: the class holds nothing and offers nothing.
class MacOSUtils {};

}  // namespace scriva
