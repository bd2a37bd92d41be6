/*
 * Checks the path from a configuration file to usable settings: choosing the file, parsing its
 * JSON, and validating and trimming the database address. Bad input surfaces as a
 * ConfigurationError whose text names the file and the problem but must not reveal the API key.
 * The address rules are also checked on SessionLink, which builds request addresses from the same
 * base.
 */
#include "configuration.h"
#include "session_link.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriva;

namespace {
// The address ends in a slash on purpose, to show that parsing removes it. Transport and deadline
// are left out, so the first test also sees their defaults: streaming and ten seconds.
const QByteArray kFull = R"({
  "apiKey": "AIza-secret", "appId": "1:2:web:3", "messagingSenderId": "12",
  "projectId": "dicto", "authDomain": "dicto.firebaseapp.com",
  "databaseURL": "https://dicto-default-rtdb.firebaseio.com/",
  "storageBucket": "dicto.appspot.com", "measurementId": "G-1"
})";
}

TEST(Configuration, ReadsTheEightOptionsAndTheBaseUrl) {
    const Configuration config = parseConfiguration(kFull, "scriva.json");
    EXPECT_EQ(config.firebase.apiKey, "AIza-secret");
    EXPECT_EQ(config.firebase.appId, "1:2:web:3");
    EXPECT_EQ(config.firebase.messagingSenderId, "12");
    EXPECT_EQ(config.firebase.projectId, "dicto");
    EXPECT_EQ(config.firebase.authDomain, "dicto.firebaseapp.com");
    EXPECT_EQ(config.firebase.storageBucket, "dicto.appspot.com");
    EXPECT_EQ(config.firebase.measurementId, "G-1");
    EXPECT_EQ(config.databaseBaseUrl, "https://dicto-default-rtdb.firebaseio.com");
    EXPECT_EQ(config.requestDeadline, std::chrono::seconds(10));
    EXPECT_EQ(config.transport, Transport::Stream);
    const QByteArray polling = R"({"databaseURL":"https://x.firebaseio.com","transport":"poll"})";
    EXPECT_EQ(parseConfiguration(polling, "c.json").transport, Transport::Poll);
}

TEST(Configuration, AcceptsLoopbackHttpForLocalDatabases) {
    for (const char* url : {"http://127.0.0.1:9000", "http://localhost:9000/", "http://[::1]:9000",
                            "http://127.5.6.7"}) {
        const QByteArray json = QByteArray(R"({"databaseURL":")") + url + R"("})";
        EXPECT_NO_THROW(parseConfiguration(json, "c.json")) << url;
    }
}

// The configuration's base address (see above) and one handed to SessionLink
// directly both end with no slash, so each request path has exactly one.
TEST(Configuration, DatabaseAddressesLoseTheirTrailingSlashes) {
    const struct {
        const char* given;
        const char* base;
    } cases[] = {
        {"https://a.firebaseio.com", "https://a.firebaseio.com"},
        {"https://a.firebaseio.com/", "https://a.firebaseio.com"},
        {"http://127.0.0.1:9000///", "http://127.0.0.1:9000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutTrailingSlashes(c.given), c.base) << c.given;
        // Building an address needs no network object, so a null first argument will do. A slash
        // left on the base would give a double slash before "sessions".
        EXPECT_EQ(SessionLink(nullptr, c.given).recordAddress("0123456789"),
                  QUrl(QLatin1String(c.base) + "/sessions/0123456789.json"))
            << c.given;
    }
}

TEST(Configuration, ErrorsSayWhatToFix) {
    const struct {
        QByteArray json;
        const char* mentions;
    } cases[] = {
        {"{", "not valid JSON"},
        {"[]", "JSON object"},
        {R"({"apiKey":"k"})", "\"databaseURL\" is missing"},
        {R"({"databaseURL":""})", "\"databaseURL\" is missing"},
        {R"({"databaseURL":"http://dicto.firebaseio.com"})", "must use https"},
        {R"({"databaseURL":"http://10.0.0.5"})", "must use https"},
        {R"({"databaseURL":"ftp://dicto.firebaseio.com"})", "must use https"},
        {R"({"databaseURL":"dicto.firebaseio.com"})", "scheme and a host"},
        {R"({"databaseURL":"https://dicto.firebaseio.com/sessions"})", "scheme and a host"},
        {R"({"databaseURL":"https://user:pw@dicto.firebaseio.com"})", "scheme and a host"},
        {R"({"databaseURL":42})", "\"databaseURL\" must be a string"},
        {R"({"databaseURL":"https://x.firebaseio.com","requestDeadlineMs":0})", "requestDeadlineMs"},
        {R"({"databaseURL":"https://x.firebaseio.com","transport":"push"})", "\"transport\" must be"},
    };
    for (const auto& c : cases) {
        try {
            parseConfiguration(c.json, "/etc/scriva.json");
            // Records the failure without leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted " << c.json.constData();
        } catch (const ConfigurationError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
            EXPECT_NE(what.find("/etc/scriva.json"), std::string::npos) << what;
        }
    }
}

TEST(Configuration, ErrorsNeverShowTheApiKey) {
    try {
        // The key itself is fine here; the plain http address is what raises the error, while the
        // key is part of the text being parsed.
        parseConfiguration(R"({"apiKey":"AIza-secret","databaseURL":"http://example.com"})", "c.json");
        FAIL();
    } catch (const ConfigurationError& error) {
        EXPECT_EQ(std::string(error.what()).find("AIza-secret"), std::string::npos);
    }
}

TEST(Configuration, FileLookupOrderAndMissingFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("given.json");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"databaseURL":"https://a.firebaseio.com"})");
    // Closing flushes the content to disk, so that loadConfiguration can read it at the end of the
    // test.
    out.close();

    // This file is never created. The lookup still returns its path, and the error comes later,
    // from loading it, with the file's name in the message.
    qputenv("SCRIVA_CONFIG", dir.filePath("from-env.json").toUtf8());
    EXPECT_EQ(findConfigurationFile(file), file);  // --config wins over the environment
    EXPECT_EQ(findConfigurationFile(std::nullopt), dir.filePath("from-env.json"));
    try {
        loadConfiguration(std::nullopt);
        FAIL() << "a missing file was accepted";
    } catch (const ConfigurationError& error) {
        EXPECT_NE(std::string(error.what()).find("from-env.json"), std::string::npos);
    }
    // The variable belongs to the whole process, so it is removed before other code can pick it
    // up.
    qunsetenv("SCRIVA_CONFIG");
    EXPECT_EQ(loadConfiguration(file).databaseBaseUrl, "https://a.firebaseio.com");

    EXPECT_EQ(configArgument({"scriva", "--config", "a.json"}), QString("a.json"));
    EXPECT_EQ(configArgument({"scriva", "--config=b.json"}), QString("b.json"));
    // The flag with no value after it counts as not given, and nothing past the end of the
    // arguments is read.
    EXPECT_EQ(configArgument({"scriva", "--config"}), std::nullopt);
}
