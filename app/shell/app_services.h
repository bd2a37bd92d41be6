#pragma once

#include "configuration.h"

#include <memory>

class QNetworkAccessManager;

namespace scriva {

class Connectivity;
class KeyboardOutput;
class DesktopPresence;
class ScreenInfo;
class SessionLink;
class WindowManager;

namespace runtime {
class QtEngine;
}

// What every screen may use, one instance each per process. The plug-in
// services come from the host's registrations; any the host did not register
// is null (the start-up refuses to go on without the window manager).
struct AppServices {
    runtime::QtEngine* engine = nullptr;
    QNetworkAccessManager* network = nullptr;  // connections are reused
    SessionLink* session = nullptr;            // the session record's requests, over network
    WindowManager* windowManager = nullptr;
    Connectivity* connectivity = nullptr;
    ScreenInfo* screenInfo = nullptr;
    DesktopPresence* presence = nullptr;  // the tray icon; made once the window is on its way
    std::shared_ptr<KeyboardOutput> keyboard;  // the one keyboard, shared by every session
    Configuration configuration;
};

}  // namespace scriva
