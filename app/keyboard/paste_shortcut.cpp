#include "paste_shortcut.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace scriva {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The WM_CLASS names these terminals set (either half), in lower case.
// GNOME Terminal's windows belong to its server process.
constexpr std::array ctrlShiftVTerminals{
    std::string_view("gnome-terminal-server"), std::string_view("gnome-terminal"),
    std::string_view("konsole"),               std::string_view("xfce4-terminal"),
    std::string_view("kitty"),                 std::string_view("alacritty"),
    std::string_view("foot"),                  std::string_view("footclient"),
};
// UXTerm is xterm started with the class UXTerm.
constexpr std::array xterms{std::string_view("xterm"), std::string_view("uxterm")};

bool named(std::string_view instanceName, std::string_view className, const auto& names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return sameName(instanceName, name) || sameName(className, name);
    });
}

}  // namespace

PasteShortcut pasteShortcutForWindowClass(std::string_view instanceName, std::string_view className) {
    if (named(instanceName, className, xterms)) return {PasteShortcut::Keys::ShiftInsert, true};
    if (named(instanceName, className, ctrlShiftVTerminals)) return {PasteShortcut::Keys::CtrlShiftV, false};
    return {};
}

}  // namespace scriva
