#include "command_line.h"

namespace scriva::host {

namespace {

constexpr char kHelp[] =
    "Usage: scriva [--config FILE]\n"
    "\n"
    "Types what you dictate in the Dicto phone app into the window that has the\n"
    "keyboard focus. Sign in with the mobile number registered in the app.\n"
    "\n"
    "Options:\n"
    "  --config FILE  the configuration file (the Firebase options). Without it:\n"
    "                 $SCRIVA_CONFIG, then scriva.json beside the program, then\n"
    "                 scriva.json in the user's folder (~/.config/Tarvena/Scriva\n"
    "                 on Linux, %LOCALAPPDATA%\\Tarvena\\Scriva on Windows), then\n"
    "                 /etc/scriva/scriva.json on Linux\n"
    "  --version      print the version and exit\n"
    "  --help         print this help and exit\n"
    "\n"
    "The log file is scriva.log in $XDG_STATE_HOME/Tarvena/Scriva/logs\n"
    "(~/.local/state/Tarvena/Scriva/logs) on Linux, and in\n"
    "%LOCALAPPDATA%\\Tarvena\\Scriva\\logs on Windows.\n";

}  // namespace

std::optional<CommandLineAnswer> informationAsked(const std::vector<std::string>& arguments) {
    std::optional<CommandLineAnswer> unusable;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--version") return CommandLineAnswer{std::string("Scriva ") + SCRIVA_VERSION + "\n", 0};
        if (argument == "--help" || argument == "-h") return CommandLineAnswer{kHelp, 0};
        if (unusable) continue;  // --version and --help still win
        if (argument == "--config") {
            if (i + 1 == arguments.size()) {
                unusable = CommandLineAnswer{"scriva: --config needs a file name. Try 'scriva --help'.\n", 2};
            }
            ++i;  // a file name, whatever it looks like
        } else if (argument.rfind("--config=", 0) == 0) {
            continue;
        } else if (argument.rfind("--", 0) == 0) {
            unusable = CommandLineAnswer{"scriva: unknown option '" + argument + "'. Try 'scriva --help'.\n", 2};
        }
    }
    return unusable;
}

}  // namespace scriva::host
