/*
 * Holds the user-visible English texts and answers lookups by key. The single instance builds its
 * table in the constructor and keeps a pointer to it, which each lookup then scans from the front.
 * A key without an entry ends in an exception rather than in an empty or substitute text, so a key
 * used elsewhere must be spelled exactly as in the table.
 */
#include "localization_service.h"

namespace scriva {

namespace {

// Keys must stay unique: the lookup stops at the first match, so a second entry with the same key
// would never be returned. Adjacent string literals join into one text, which is why the broken
// lines carry their own trailing spaces, while \n is a line break in the text itself.
LocalizationService::Table englishTable() {
    return {
        {"login_title", "Login"},
        {"login_subtitle", "Enter the same number you used in the 'Dicto' app."},
        {"mobile_number", "Mobile Number"},
        {"login_button", "Login"},
        {"connected", "Connected"},
        {"disconnected", "Disconnected"},
        {"typing_ready", "Ready to type."},
        {"auto_connect_on", "Auto-Connect (ON)"},
        {"auto_connect_off", "Auto-Connect (OFF)"},
        {"request_accept", "Please accept the request in the Dicto app..."},
        {"typing_speed", "Typing Speed"},
        {"slow", "Slow"},
        {"fast", "Fast"},
        {"logout", "Logout"},
        {"works_with", "Works with 16 Indian languages"},
        {"id", "ID"},
        {"internet_error", "Internet Error"},
        {"internet_check", "Please check your internet connection."},
        {"close", "Close"},
        {"logout_confirm", "Are you sure you want to logout?"},
        {"yes", "Yes"},
        {"no", "No"},
        {"dicto_app_bt_mode", "Dicto app is in BT mode."},
        {"dicto_app_app_mode", "Dicto app is in Application mode."},
        {"dicto_app_home_page", "Dicto app is on the Home Page."},
        {"dicto_app_background", "Dicto app is in the background."},
        {"dicto_app_closed", "Dicto app is in the background or closed."},
        {"auto_connect_off_qr", "Auto-connect is off. Please turn it on\nor scan the QR code."},
        {"language", "Language"},
        {"keyboard_switch_notice_title", "Keyboard switch notice...."},
        {"keyboard_switch_notice",
         "Your computer's keyboard was set to a different layout (like Google Input or "
         "InScript). For accurate and fast typing, we have switched to the English keyboard."},
        {"macos_permission_title", "Accessibility Permission Required"},
        {"macos_permission_content",
         "Scriva needs permission to control your computer to type text.\n\nPlease go to System "
         "Settings > Privacy & Security > Accessibility, and enable Scriva."},
        {"linux_xdotool_title", "'xdotool' Not Found"},
        {"linux_xdotool_content",
         "To type text, Scriva requires a tool called 'xdotool'.\n\nPlease install it by running "
         "this command in your terminal:\nsudo apt-get install xdotool (for Debian/Ubuntu)\nsudo "
         "dnf install xdotool (for Fedora)"},
        {"linux_wayland_title", "Wayland Incompatibility"},
        {"linux_wayland_content",
         "Your system is using Wayland, which is not supported by the typing feature.\n\nTo make "
         "it work, you may need to log out and switch your session to 'X11' or 'Xorg' from the "
         "login screen."},
        {"linux_no_keycode_title", "No Free Key Codes"},
        {"linux_no_keycode_content",
         "Scriva types through key codes that no key of the keyboard uses, and this X display has "
         "none left. Close programs that remap keys, or sign out and in again, then start Scriva "
         "again."},
    };
}

}  // namespace

// The key goes into the message, so what() names the entry that was asked for; a handler for
// std::exception catches it too.
UnknownCatalogueKey::UnknownCatalogueKey(const QString& key)
    : std::out_of_range("no catalogue text for key \"" + key.toStdString() + "\"") {}

LocalizationService& LocalizationService::instance() {
    // A function-local static: the language guarantees that it is constructed once, even if
    // several threads make the first call together.
    static LocalizationService service;
    return service;
}

// m_english points into a node of m_languages. A std::map does not move its nodes when others are
// added, so the pointer holds as long as the English entry is not erased.
LocalizationService::LocalizationService() {
    // Only the English table is carried: no lookup ever reads another language.
    m_english = &m_languages.emplace(QStringLiteral("English"), englishTable()).first->second;
}

void LocalizationService::initialize() {}

// Compares keys exactly, case included: "login_title" gives "Login", while "Login_Title" throws.
// The scan is linear because the table is a vector in catalogue order.
QString LocalizationService::getTranslatedValue(const QString& key) const {
    for (const auto& [k, text] : *m_english) {
        if (k == key) return text;
    }
    throw UnknownCatalogueKey(key);
}

}  // namespace scriva
