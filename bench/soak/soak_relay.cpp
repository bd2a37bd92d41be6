// The text relay alone, for the soak benchmark: follows the text of one
// session record and, instead of typing into a window, writes each text it
// would type to standard output as one line of base64 (UTF-8). With the
// stream transport, the record's event stream rings it, with the program's
// first retry wait, and a longest wait and a silence limit of its own, so
// that a soak sees many reconnects (the database's keep-alive must come more
// often than the silence limit).
//
//   soak_relay --db URL --mobile NUMBER [--poll-ms 300] [--deadline-ms 10000]
//              [--transport stream|poll] [--silence-ms 3000] [--longest-retry-ms 4000]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <cstdio>

#include "text_relay.h"

using namespace scriva;

namespace {

// Prints each text, whole, once it has been typed.
class PrintingSink : public KeyEventSink {
public:
    KeysSent sendCharacter(const TypedCharacter&) override { return KeysSent::Yes; }
    void textEnded(std::span<const TypedCharacter> text) override {
        std::u16string units;
        for (const TypedCharacter& character : text) units += character.utf16();
        std::printf("%s\n", QString::fromStdU16String(units).toUtf8().toBase64().constData());
        std::fflush(stdout);
    }
};

class PrintingPlatform : public KeyboardPlatform {
public:
    std::optional<TypingUnavailable> typingUnavailable() override { return std::nullopt; }
    std::shared_ptr<KeyEventSink> keySink() override { return m_sink; }

private:
    std::shared_ptr<PrintingSink> m_sink = std::make_shared<PrintingSink>();
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"db", "Database address.", "url"},
                       {"mobile", "Session record.", "number"},
                       {"poll-ms", "Text poll period.", "ms", "300"},
                       {"deadline-ms", "Request deadline.", "ms", "10000"},
                       {"transport", "stream or poll.", "name", "stream"},
                       {"silence-ms", "A stream silent this long is dead.", "ms", "3000"},
                       {"longest-retry-ms", "Longest wait before a stream is opened again.", "ms", "4000"}});
    parser.process(app);
    QNetworkAccessManager network;
    SessionLink link(&network, parser.value("db"),
                     std::chrono::milliseconds(parser.value("deadline-ms").toInt()));
    auto relay = TextRelay::create(
        link, parser.value("mobile"), std::make_shared<KeyboardOutput>(std::make_unique<PrintingPlatform>()), [] { return 0.0; },
        std::chrono::milliseconds(parser.value("poll-ms").toInt()));
    SessionDoorbell doorbell(&network, link.recordAddress(parser.value("mobile")),
                             {.longestRetry = std::chrono::milliseconds(parser.value("longest-retry-ms").toInt()),
                              .silenceLimit = std::chrono::milliseconds(parser.value("silence-ms").toInt())});
    if (parser.value("transport") == "stream") {
        relay->followDoorbell(&doorbell);
        doorbell.start();
    }
    relay->startTextPolling();
    return app.exec();
}
