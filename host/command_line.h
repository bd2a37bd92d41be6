#pragma once

#include <optional>
#include <string>
#include <vector>

namespace scriva::host {

// The text to print when the arguments (without the program's name) ask for
// information only, --version or --help: the program then prints it and
// exits before it needs a display. Nothing when the program should start.
std::optional<std::string> informationAsked(const std::vector<std::string>& arguments);

}  // namespace scriva::host
