// scriva-relay: the home screen's status monitor and text relay without a
// window. It follows the phone app on the session record of one number and
// types every dictated text into the focused window, as Scriva's home screen
// does. For demos, end-to-end tests and headless use.
//
//   scriva-relay [--config FILE] --mobile NUMBER
//
// Prints each change of the connection status; ends on SIGINT or SIGTERM,
// after writing "offline" into the record.
#include "app_identity.h"
#include "configuration.h"
#include "home_session.h"
#include "localization_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <memory>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace scriva;

namespace {

int g_signalPipe[2];

// The session's states, named for the log of a run.
const char* connectionName(Connection connection) {
    switch (connection) {
    case Connection::Disconnected: return "Disconnected";
    case Connection::Connected: return "Connected";
    case Connection::NoNetwork: return "No network";
    case Connection::UntrustedCertificate: return "Untrusted certificate";
    }
    return "";
}

const char* detailName(StatusDetail detail) {
    switch (detail) {
    case StatusDetail::ConnectFromPhone: return "connect from the phone app";
    case StatusDetail::AcceptRequest: return "accept the request in the phone app";
    case StatusDetail::ReadyToType: return "ready to type";
    case StatusDetail::PhoneOnHomePage: return "the phone app is on its home page";
    case StatusDetail::PhoneInAppMode: return "the phone app is in App Mode";
    case StatusDetail::PhoneClosed: return "the phone app is closed or in the background";
    case StatusDetail::KeyboardSwitched: return "the keyboard layout was switched";
    case StatusDetail::CheckInternet: return "no network";
    case StatusDetail::UntrustedCertificate: return "the certificate is not trusted";
    }
    return "";
}

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    nameTheApplication();  // the program's preference store: the user's typing speed and way of typing
    QCommandLineParser parser;
    parser.setApplicationDescription("Types what is dictated on the phone into the focused window.");
    parser.addHelpOption();
    parser.addOption({"config", "Configuration file (Firebase options).", "file"});
    parser.addOption({"mobile", "The ten-digit number registered in the phone app.", "number"});
    parser.process(app);

    const QString mobile = parser.value("mobile");
    if (!isValidMobileNumber(mobile)) {
        std::fprintf(stderr, "scriva-relay: --mobile must be ten digits\n");
        return 2;
    }
    Configuration config;
    try {
        config = loadConfiguration(parser.isSet("config") ? std::optional(parser.value("config")) : std::nullopt);
    } catch (const ConfigurationError& error) {
        std::fprintf(stderr, "scriva-relay: %s\n", error.what());
        return 2;
    }

    QNetworkAccessManager network;
    SessionLink link(&network, config.databaseBaseUrl, config.requestDeadline);
    HomeServices services;
    services.session = &link;
    services.transport = config.transport;
    services.keyboard = createPlatformKeyboard();
    auto session = std::make_unique<HomeSession>(mobile, services);
    QObject::connect(session.get(), &HomeSession::updated, [state = session.get()] {
        std::printf("status: %s | %s\n", connectionName(state->connection()), detailName(state->statusDetail()));
        std::fflush(stdout);
    });
    session->start();
    if (const auto unavailable = session->typingUnavailable()) {
        const LocalizationService& catalogue = LocalizationService::instance();
        std::fprintf(stderr, "scriva-relay: %s\n%s\n", qPrintable(catalogue.getTranslatedValue(unavailable->titleKey)),
                     qPrintable(catalogue.getTranslatedValue(unavailable->contentKey)));
    }

    // Leave through the event loop, so that the teardown's write goes out.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return 1;
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        notifier.setEnabled(false);
        session.reset();  // ends the session: "offline" goes out
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    return app.exec();
}
