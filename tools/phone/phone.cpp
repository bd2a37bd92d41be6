// scriva-phone: acts as the Dicto phone app on a session record, for demos
// and end-to-end tests. Talks to the database's REST interface only.
//
//   scriva-phone --db URL --mobile NUMBER register        create the record (phone on its home page)
//   scriva-phone --db URL --mobile NUMBER state STATE     set dicto_status (connectCom, HomePage, ...)
//   scriva-phone --db URL --mobile NUMBER say TEXT...     write each text, waiting until it is taken
//   scriva-phone --db URL --mobile NUMBER show            print the record
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <nlohmann/json.hpp>

#include <cstdio>

using Json = nlohmann::ordered_json;

namespace {

class Phone {
public:
    Phone(QString db, QString mobile) : m_record(db + "/sessions/" + mobile + ".json") {}

    Json record() { return Json::parse(send("GET", {}).toStdString()); }
    void patch(const Json& fields) { send("PATCH", QByteArray::fromStdString(fields.dump())); }

    // Writes text and waits until the desktop has taken it (the key is gone).
    bool say(const QString& text, int timeoutMs) {
        patch({{"text", text.toStdString()}});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const Json now = record();
            if (!now.is_object() || !now.contains("text")) return true;
            QThread::msleep(50);
        }
        return false;
    }

private:
    QByteArray send(const QByteArray& method, const QByteArray& body) {
        QNetworkRequest request{QUrl(m_record)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            throw std::runtime_error("database request failed: " + reply->errorString().toStdString());
        }
        return reply->readAll();
    }

    QNetworkAccessManager m_network;
    QString m_record;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Acts as the Dicto phone app on a session record.");
    parser.addHelpOption();
    parser.addOption({"db", "Session database base address.", "url"});
    parser.addOption({"mobile", "Ten-digit mobile number.", "number"});
    parser.addOption({"timeout", "How long 'say' waits for each text to be taken (ms).", "ms", "10000"});
    parser.addPositionalArgument("command", "register | state STATE | say TEXT... | show");
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString mobile = parser.value("mobile");
    if (parser.value("db").isEmpty() || args.isEmpty() || mobile.size() != 10) parser.showHelp(2);

    try {
        Phone phone(parser.value("db"), mobile);
        const QString command = args.first();
        if (command == "register") {
            phone.patch({{"dicto_status", "HomePage"}});
        } else if (command == "state" && args.size() == 2) {
            phone.patch({{"dicto_status", args[1].toStdString()}});
        } else if (command == "say") {
            for (qsizetype i = 1; i < args.size(); ++i) {
                if (!phone.say(args[i], parser.value("timeout").toInt())) {
                    std::fprintf(stderr, "scriva-phone: text %lld was not taken in time\n", static_cast<long long>(i));
                    return 1;
                }
            }
        } else if (command == "show") {
            std::printf("%s\n", phone.record().dump(2).c_str());
        } else {
            parser.showHelp(2);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scriva-phone: %s\n", error.what());
        return 1;
    }
    return 0;
}
