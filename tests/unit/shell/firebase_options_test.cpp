// The Firebase client's check of the options, and that the API key never
// reaches the log or an error text.
#include "firebase_app.h"

#include "log_capture.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace scriva {
namespace {

const QString kSecret = QStringLiteral("AIza-do-not-log-me");

// The values are matched to the fields by position, so the order here must follow the struct's.
// Each call returns a new object, which a test can alter without affecting another.
FirebaseOptions validOptions() {
    return {kSecret,
            QStringLiteral("1:123:web:abc"),
            QStringLiteral("123"),
            QStringLiteral("scriva-test"),
            QStringLiteral("scriva-test.firebaseapp.com"),
            QStringLiteral("https://scriva-test-default-rtdb.firebaseio.com"),
            QStringLiteral("scriva-test.appspot.com"),
            QStringLiteral("G-ABC")};
}

TEST(FirebaseAppTest, AcceptsTheEightOptionsAndKeepsThemAsTheDefaultApp) {
    // The capture starts before the app exists, so that whatever it logs from its construction on
    // is searched.
    test::LogCapture log;
    FirebaseApp app;
    app.initializeApp(validOptions());
    ASSERT_TRUE(app.defaultAppOptions().has_value());
    EXPECT_EQ(*app.defaultAppOptions(), validOptions());
    EXPECT_FALSE(log.anyLineContains(kSecret));

    // Again with the same options: fine. With others: refused, first kept.
    app.initializeApp(validOptions());
    FirebaseOptions other = validOptions();
    other.projectId = QStringLiteral("another");
    // Initialising twice is harmless as long as the options are equal. One changed field is enough
    // for a refusal, which must leave the first set in place.
    EXPECT_THROW(app.initializeApp(other), FirebaseOptionsError);
    EXPECT_EQ(app.defaultAppOptions()->projectId, QStringLiteral("scriva-test"));
}

TEST(FirebaseAppTest, OptionalOptionsMayBeEmpty) {
    FirebaseOptions options = validOptions();
    options.authDomain.clear();
    options.databaseURL.clear();
    options.storageBucket.clear();
    options.measurementId.clear();
    // Calls the check directly, without an app. Empty is accepted for these four, but a value that
    // is given still has to be well formed, as the refusals below show.
    EXPECT_NO_THROW(checkFirebaseOptions(options));
}

// One way to break valid options. The name becomes part of the GoogleTest name unchanged, so it
// may hold only letters, digits and underscores; spoil is a plain function pointer, so its lambdas
// cannot capture; mentions includes the quotes the error text puts around the option.
struct Refusal {
    const char* name;
    void (*spoil)(FirebaseOptions&);
    const char* mentions;
};

class FirebaseOptionsRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(FirebaseOptionsRefusal, NamesTheOptionAndNeverShowsTheKey) {
    FirebaseOptions options = validOptions();
    GetParam().spoil(options);
    test::LogCapture log;
    FirebaseApp app;
    try {
        app.initializeApp(options);
        // Reached only if the options were accepted. FAIL() records the failure and returns from
        // the test.
        FAIL() << "accepted";
    } catch (const FirebaseOptionsError& error) {
        const QString text = QString::fromUtf8(error.what());
        EXPECT_TRUE(text.contains(QLatin1String(GetParam().mentions))) << text.toStdString();
        EXPECT_FALSE(text.contains(kSecret));
    }
    // A refused set must not be kept, not even in part, as the default app's options.
    EXPECT_FALSE(app.defaultAppOptions().has_value());
    EXPECT_FALSE(log.anyLineContains(kSecret));
}

// An apiKey of two spaces counts as empty. The database URL must have a scheme, and ftp is not an
// accepted one, while authDomain is a bare host name for which a scheme is the mistake.
INSTANTIATE_TEST_SUITE_P(
    Options, FirebaseOptionsRefusal,
    ::testing::Values(
        Refusal{"apiKeyEmpty", [](FirebaseOptions& o) { o.apiKey = QStringLiteral("  "); }, "\"apiKey\""},
        Refusal{"appIdEmpty", [](FirebaseOptions& o) { o.appId.clear(); }, "\"appId\""},
        Refusal{"senderEmpty", [](FirebaseOptions& o) { o.messagingSenderId.clear(); }, "\"messagingSenderId\""},
        Refusal{"projectEmpty", [](FirebaseOptions& o) { o.projectId.clear(); }, "\"projectId\""},
        Refusal{"databaseUrlNotAnAddress",
                [](FirebaseOptions& o) { o.databaseURL = QStringLiteral("scriva-test.firebaseio.com"); },
                "\"databaseURL\""},
        Refusal{"databaseUrlOtherScheme",
                [](FirebaseOptions& o) { o.databaseURL = QStringLiteral("ftp://example.com"); }, "\"databaseURL\""},
        Refusal{"authDomainWithScheme",
                [](FirebaseOptions& o) { o.authDomain = QStringLiteral("https://x.firebaseapp.com"); },
                "\"authDomain\""}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace scriva
