#pragma once

// Where a signed-in session stands, as states: the home screen and the tray
// put them into words, the headless relay prints them.

namespace scriva {

// The session's link to the phone, as far as this program can tell.
enum class Connection {
    Disconnected,          // the phone app is not in typing mode (or not heard from yet)
    Connected,             // the phone app is in typing mode: its texts are typed
    NoNetwork,             // this computer has no network connection
    UntrustedCertificate,  // the network works, but what answers has a certificate this computer does not trust
};

// What the status detail says.
enum class StatusDetail {
    ConnectFromPhone,      // nothing heard from the record yet
    AcceptRequest,         // the phone app's state is none of the four below (or the phone left unseen)
    ReadyToType,           // the phone app is in typing mode
    PhoneOnHomePage,       // the phone app is on its home page
    PhoneInAppMode,        // the phone app is in App Mode
    PhoneClosed,           // the phone app is closed or in the background
    KeyboardSwitched,      // the keyboard layout was switched on connecting; said for a while
    CheckInternet,         // no network connection
    UntrustedCertificate,  // an untrusted certificate answered
};

}  // namespace scriva
