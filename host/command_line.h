#pragma once

#include <optional>
#include <string>
#include <vector>

namespace scriva::host {

// What the program prints, and its exit code, when the arguments ask for
// information only (--version, --help) or cannot be used (an unknown option,
// --config without a file): it then exits before it needs a display.
struct CommandLineAnswer {
    std::string text;
    int exitCode = 0;  // 0, or 2 for arguments it cannot use (on stderr)
};

// The answer for the arguments (without the program's name); nothing when
// the program should start. Options with a single dash are left to the
// toolkit (-platform, -display and the like), except -h.
std::optional<CommandLineAnswer> informationAsked(const std::vector<std::string>& arguments);

}  // namespace scriva::host
