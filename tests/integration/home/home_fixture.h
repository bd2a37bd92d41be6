#pragma once

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include "home_page_state.h"
#include "localization_service.h"
#include "log_capture.h"
#include "platform_fakes.h"
#include "preferences.h"
#include "process_network.h"
#include "recording_keyboard.h"
#include "run_task.h"

namespace scriva::test {

using namespace std::chrono_literals;

// The home screen's clocks, shortened in proportion so scenarios run fast.
inline HomeTimings fastTimings() {
    HomeTimings t;
    t.statusPoll = 150ms;
    t.textPoll = 40ms;
    t.keyboardNotice = 400ms;
    t.minimiseAfterConnect = 600ms;
    t.closeWriteLimit = 400ms;
    t.closeDelay = 100ms;
    return t;
}

// A home screen (its view model, no window) for one number, wired to a database at baseUrl, a recording
// keyboard and the platform stand-ins; preferences in a file of its own.
class HomeFixture {
public:
    explicit HomeFixture(const QString& baseUrl, const QString& mobile,
                         HomeTimings timings = fastTimings(), double savedSpeed = 2,
                         Transport transport = Transport::Stream)
        : link(&processNetwork(), baseUrl, 2s) {
        const QString prefs = prefsDir.filePath("prefs.ini");
        {
            QSettings raw(prefs, QSettings::IniFormat);
            raw.setValue(kTypingSpeedKey, savedSpeed);
        }
        PreferenceStore::setBackendForTesting(
            [prefs] { return std::make_unique<QSettings>(prefs, QSettings::IniFormat); });
        HomeServices services;
        services.session = &link;
        services.connectivity = &connectivity;
        services.transport = transport;
        services.keyboard = keyboard->output();
        page = std::make_unique<HomePageState>(mobile, services, &window, timings);
    }
    ~HomeFixture() {
        page.reset();
        PreferenceStore::setBackendForTesting({});
    }

    // The screen's view model, and the session it runs while shown.
    HomePageState& state() const { return *page; }
    HomeSession& session() const { return *page->session(); }
    // As the navigator does once the screen is shown.
    void activate() {
        page->activate();
        ASSERT_TRUE(spinUntil([&] { return state().typingSpeed() != 25.0; }, 2s))
            << "typing speed not loaded";
    }
    bool waitConnected(bool connected, std::chrono::milliseconds limit = 3s) {
        return spinUntil([&] { return state().isConnected() == connected; }, limit);
    }

    QTemporaryDir prefsDir;
    SessionLink link;
    FakeMainWindow window;
    FakeConnectivity connectivity;
    // The program's keyboard; it outlives the screen, as in the program.
    std::unique_ptr<RecordingKeyboard> keyboard = std::make_unique<RecordingKeyboard>();
    std::unique_ptr<HomePageState> page;
};

}  // namespace scriva::test
