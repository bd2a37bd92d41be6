// The login screen: attempts against the session database (and a scripted
// server for statuses and failures), and the screen itself on an offscreen
// window: the field's filter, the spinner, the information dialog.
#include "login_page.h"
#include "log_capture.h"
#include "platform_fakes.h"
#include "preferences.h"
#include "process_network.h"
#include "scripted_http_server.h"
#include "screen_window.h"
#include "session_database.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>

using namespace scriva;
using namespace scriva::test;
using namespace std::chrono_literals;

namespace {

// Preferences in a file of the test's own; optionally a store that cannot load.
class TestPreferences {
public:
    explicit TestPreferences(bool failing = false) {
        const QString file = m_dir.filePath(QStringLiteral("prefs.ini"));
        m_file = file;
        if (failing) {
            PreferenceStore::setBackendForTesting([]() -> std::unique_ptr<QSettings> {
                throw PreferenceError("store unavailable");
            });
        } else {
            PreferenceStore::setBackendForTesting(
                [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
        }
    }
    ~TestPreferences() { PreferenceStore::setBackendForTesting({}); }
    void save(const QString& mobile) const { QSettings(m_file, QSettings::IniFormat).setValue(kUserMobileKey, mobile); }
    QString saved() const { return QSettings(m_file, QSettings::IniFormat).value(kUserMobileKey).toString(); }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

// A base URL where nothing listens: the connection is refused.
QString refusingUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

struct Attempt {
    bool homeRequested = false;
    QString errorShown;
    bool everBusy = false;
};

Attempt attemptLogin(SessionLink& link, const QString& field) {
    LoginPage page(LoginServices{&link, nullptr, {}}, {});
    page.activate();
    page.setMobileNumber(field);
    Attempt result;
    QObject::connect(&page, &LoginPage::busyChanged, [&] { result.everBusy |= page.busy(); });
    QObject::connect(&page, &LoginPage::homeScreenRequested, [&](const QString& number) {
        result.homeRequested = number == field;
        page.deactivate();  // replaced, as the navigator does
    });
    QObject::connect(&page, &LoginPage::errorShown, [&](const QString& message) { result.errorShown = message; });
    run(page.handleLogin());
    // A failed attempt leaves the screen ready for the next one.
    if (!result.homeRequested) {
        EXPECT_FALSE(page.busy());
    }
    return result;
}

const QString kInvalid = QString::fromUtf8(LoginPage::kInvalidNumber);
const QString kNotRegistered = QString::fromUtf8(LoginPage::kNotRegistered);
const QString kNetwork = QString::fromUtf8(LoginPage::kNetworkError);
const QString kCertificateWords = QString::fromUtf8(scriva::kUntrustedCertificate);

}  // namespace

// Registered and unregistered numbers, looked up in the session database.
TEST(LoginAttempt, AgainstTheSessionDatabase) {
    SessionDatabase db;
    ASSERT_FALSE(db.baseUrl().isEmpty()) << "no session database";
    SessionLink link(&processNetwork(), db.baseUrl(), 5s);

    struct Row {
        const char* name;
        const char* field;
        bool registered;
        QString message;  // empty: the home screen opens
    } rows[] = {
        {"ten digits beginning with 0", "0123400001", true, {}},
        {"no session record", "9123400002", false, kNotRegistered},
        {"nine digits", "912340000", false, kInvalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestPreferences prefs;
        const QString mobile = QString::fromLatin1(row.field);
        if (mobile.size() == 10) {
            db.put(mobile, row.registered ? nlohmann::ordered_json{{"dicto_status", "HomePage"}}
                                          : nlohmann::ordered_json(nullptr));
        }
        const Attempt attempt = attemptLogin(link, mobile);
        EXPECT_EQ(attempt.errorShown, row.message);
        EXPECT_EQ(attempt.homeRequested, row.message.isEmpty());
        EXPECT_EQ(attempt.everBusy, row.message != kInvalid) << "the spinner only for a valid number";
        EXPECT_EQ(prefs.saved(), row.message.isEmpty() ? mobile : QString());
        if (mobile.size() == 10) {
            const auto record = db.record(mobile);
            if (row.registered) {
                EXPECT_EQ(record.value("scriva_status", ""), "LoginPage");
                EXPECT_EQ(record.value("connectionStatus", ""), "offline");
                EXPECT_EQ(record.value("Win_Status", ""), "Windows");
            } else {
                EXPECT_TRUE(record.is_null()) << "nothing written for an unregistered number";
            }
        }
    }
}

// Answers that are not the database's own, as a gateway or proxy gives them:
// status, body, and a Content-Type that says what the body is.
ScriptedReply answer(int status, QByteArray contentType, QByteArray body) {
    ScriptedReply reply = ScriptedReply::withType(std::move(contentType), std::move(body));
    reply.status = status;
    return reply;
}

std::function<ScriptedReply(const RecordedRequest&)> always(ScriptedReply reply) {
    return [reply](const RecordedRequest&) { return reply; };
}

const QByteArray kBlockPage = "<html><body><h1>Blocked by policy</h1>Category: uncategorised</body></html>";

// What the database will not do, and what stands between it and us: the
// database's own refusal, a gateway's or proxy's answer, a server error, no
// connection, a certificate that is not trusted, a failing status write, a
// store that cannot save.
TEST(LoginAttempt, StatusesAndFailures) {
    enum class Path { Scripted, NothingListens, UntrustedTls };
    struct Row {
        const char* name;
        Path path;
        std::function<ScriptedReply(const RecordedRequest&)> script;
        bool failingStore;
        QString message;  // empty: the home screen opens
        bool patchSent;
        const char* logged;  // the start of a line the attempt logs, if any
    } rows[] = {
        {"the database refuses the read",
         Path::Scripted, always(ScriptedReply::json(R"({ "error" : "Permission denied" })", 401)), false,
         kNotRegistered, false, nullptr},
        {"a gateway's block page, 403", Path::Scripted, always(answer(403, "text/html", kBlockPage)), false, kNetwork,
         false, log_prefix::kLoginLookup},
        {"a gateway's block page, 200", Path::Scripted, always(answer(200, "text/html; charset=utf-8", kBlockPage)),
         false, kNetwork, false, log_prefix::kLoginLookup},
        {"a proxy asks for credentials, in JSON words",
         Path::Scripted, always(ScriptedReply::json(R"({"error":"Proxy Authentication Required"})", 407)), false,
         kNetwork, false, log_prefix::kLoginLookup},
        {"a server error in the database's words",
         Path::Scripted, always(ScriptedReply::json(R"({"error":"Internal server error."})", 500)), false, kNetwork,
         false, log_prefix::kLoginLookup},
        {"a client error not in the database's words", Path::Scripted, always(ScriptedReply::json("{}", 403)), false,
         kNetwork, false, log_prefix::kLoginLookup},
        {"no network", Path::NothingListens, {}, false, kNetwork, false, log_prefix::kLoginLookup},
        {"a certificate that is not trusted", Path::UntrustedTls, {}, false, kCertificateWords, false,
         log_prefix::kLoginLookup},
        {"the login status write fails", Path::Scripted,
         [](const RecordedRequest& r) {
             return r.method == "PATCH" ? ScriptedReply::reset() : ScriptedReply::json(R"({"dicto_status":"x"})");
         },
         false, {}, true, log_prefix::kUpdateStatus},
        {"the number cannot be saved: asked again next time, the login goes on", Path::Scripted,
         always(ScriptedReply::json(R"({"dicto_status":"x"})")), true, {}, true, "The number was not saved"},
    };
    const QString mobile = QStringLiteral("9123400003");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestPreferences prefs(row.failingStore);
        ScriptedHttpServer server(row.script);
        std::optional<UntrustedTlsServer> tls;
        QString baseUrl = server.baseUrl();
        if (row.path == Path::NothingListens) baseUrl = refusingUrl();
        if (row.path == Path::UntrustedTls) {
            tls.emplace();
            baseUrl = tls->baseUrl();
            ASSERT_FALSE(baseUrl.isEmpty()) << tls->error().toStdString();
        }
        SessionLink link(&processNetwork(), baseUrl, 5s);
        LogCapture log;
        const Attempt attempt = attemptLogin(link, mobile);
        EXPECT_EQ(attempt.errorShown, row.message);
        EXPECT_EQ(attempt.homeRequested, row.message.isEmpty());
        EXPECT_TRUE(attempt.everBusy);
        if (!row.failingStore) {
            EXPECT_EQ(prefs.saved(), row.message.isEmpty() ? mobile : QString());
        }
        bool patched = false;
        for (const auto& request : server.requests()) patched |= request.method == "PATCH";
        EXPECT_EQ(patched, row.patchSent);
        if (row.logged) {
            EXPECT_FALSE(log.linesStartingWith(QString::fromUtf8(row.logged)).isEmpty());
        }
        EXPECT_FALSE(log.anyLineContains(mobile)) << "the number is never logged";
        EXPECT_FALSE(log.anyLineContains(QStringLiteral("Blocked"))) << "a gateway's page is not logged";
        EXPECT_FALSE(log.anyLineContains(QStringLiteral("127.0.0.1"))) << "nor the address";
    }
}

// The field keeps digits only, at most ten, typed or pasted; Enter does not log in.
TEST(LoginScreen, FieldKeepsTenDigits) {
    TestPreferences prefs;
    ScriptedHttpServer server([](const RecordedRequest&) { return ScriptedReply::json("null"); });
    SessionLink link(&processNetwork(), server.baseUrl(), 5s);
    LoginPage page(LoginServices{&link, nullptr, {}}, {});
    ScreenWindow screen("LoginPage", &page);
    auto* input = screen.find("mobileInput");
    ASSERT_TRUE(input);
    screen.click(input);
    ASSERT_TRUE(spinUntil([&] { return input->hasActiveFocus(); }));

    screen.type(QStringLiteral("98a7 6-5"));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("98765"));
    screen.type(QStringLiteral("4321099"));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("9876543210"));
    EXPECT_EQ(page.mobileNumber(), QStringLiteral("9876543210"));

    QTest::keyClick(&screen.window, Qt::Key_Return);
    QTest::keyClick(&screen.window, Qt::Key_Enter);
    spin(200ms);
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(server.requests().empty()) << "Enter started a login";

    QMetaObject::invokeMethod(input, "selectAll");
    QGuiApplication::clipboard()->setText(QStringLiteral("+91 98765-43210"));
    QMetaObject::invokeMethod(input, "paste");
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("9198765432"));
    EXPECT_EQ(page.mobileNumber(), QStringLiteral("9198765432"));
}

// After a logout the field shows the number; a saved number, once loaded, takes its place.
TEST(LoginScreen, PrefilledNumber) {
    SessionLink link(&processNetwork(), refusingUrl(), 5s);
    {
        TestPreferences prefs;
        LoginPage page(LoginServices{&link, nullptr, {}}, QStringLiteral("9876543210"));
        ScreenWindow screen("LoginPage", &page);
        auto* input = screen.find("mobileInput");
        ASSERT_TRUE(input);
        EXPECT_EQ(input->property("text").toString(), QStringLiteral("9876543210"));
    }
    {
        TestPreferences prefs;
        prefs.save(QStringLiteral("9000000001"));
        LoginPage page(LoginServices{&link, nullptr, {}}, QStringLiteral("9876543210"));
        ScreenWindow screen("LoginPage", &page);
        auto* input = screen.find("mobileInput");
        ASSERT_TRUE(input);
        EXPECT_TRUE(spinUntil([&] { return input->property("text").toString() == QStringLiteral("9000000001"); }));
    }
}

// The Login button turns into the spinner while the lookup runs and is back
// when the dialog opens; OK and a click outside close the dialog.
TEST(LoginScreen, SpinnerAndInformationDialog) {
    TestPreferences prefs;
    ScriptedHttpServer server([](const RecordedRequest&) {
        ScriptedReply reply = ScriptedReply::json(R"({"error":"Permission denied"})", 401);
        reply.delayMs = 400;
        return reply;
    });
    SessionLink link(&processNetwork(), server.baseUrl(), 5s);
    LoginPage page(LoginServices{&link, nullptr, {}}, QStringLiteral("9123400004"));
    ScreenWindow screen("LoginPage", &page);
    auto* button = screen.find("loginButton");
    auto* spinner = screen.find("loginSpinner");
    ASSERT_TRUE(button && spinner);

    // Just after the dialog is asked for, before anyone could close it.
    std::optional<bool> buttonBackWhileDialogOpen;
    QMetaObject::Connection watch = QObject::connect(&page, &LoginPage::errorShown, [&] {
        QTimer::singleShot(0, [&] {
            buttonBackWhileDialogOpen =
                screen.popupVisible("informationDialog") && button->isVisible() && !spinner->isVisible();
        });
    });

    screen.click(button);
    EXPECT_TRUE(spinUntil([&] { return spinner->isVisible() && !button->isVisible(); }));
    ASSERT_TRUE(spinUntil([&] { return screen.popupVisible("informationDialog"); }));
    ASSERT_TRUE(spinUntil([&] { return buttonBackWhileDialogOpen.has_value(); }));
    EXPECT_TRUE(*buttonBackWhileDialogOpen);
    EXPECT_EQ(screen.find("dialogMessage")->property("text").toString(), kNotRegistered);

    screen.click(screen.find("okButton"));
    EXPECT_TRUE(spinUntil([&] { return !screen.popupVisible("informationDialog"); }));

    page.showError(kCertificateWords);  // the longest words this dialog shows
    ASSERT_TRUE(spinUntil([&] { return screen.popupVisible("informationDialog"); }));
    screen.clickAt(QPoint(5, 5));
    EXPECT_TRUE(spinUntil([&] { return !screen.popupVisible("informationDialog"); }));
    QObject::disconnect(watch);
}

// Without a mouse: the field has the focus when the screen opens; Tab and
// Shift+Tab move between it and Login; Space or Enter presses the focused
// button, with a ring around it; the dialog's OK has the focus, Escape
// closes the dialog too, and the focus goes back to Login. Screen readers see
// named buttons.
TEST(LoginScreen, UsableFromTheKeyboard) {
    TestPreferences prefs;
    ScriptedHttpServer server([](const RecordedRequest&) { return ScriptedReply::json("null"); });
    SessionLink link(&processNetwork(), server.baseUrl(), 5s);
    LoginPage page(LoginServices{&link, nullptr, {}}, QStringLiteral("9123400005"));
    ScreenWindow screen("LoginPage", &page);
    auto* input = screen.find("mobileInput");
    auto* login = screen.find("loginButton");
    ASSERT_TRUE(input && login);
    ASSERT_TRUE(spinUntil([&] { return input->hasActiveFocus(); })) << "the field has the focus at once";

    QTest::keyClick(&screen.window, Qt::Key_Tab);
    EXPECT_TRUE(login->hasActiveFocus());
    EXPECT_TRUE(login->findChild<QQuickItem*>("focusRing")->isVisible());
    QTest::keyClick(&screen.window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_FALSE(login->findChild<QQuickItem*>("focusRing")->isVisible());

    QTest::keyClick(&screen.window, Qt::Key_Tab);
    for (const Qt::Key press : {Qt::Key_Space, Qt::Key_Return}) {
        ASSERT_TRUE(login->hasActiveFocus()) << "the focus is back on Login after the dialog";
        QTest::keyClick(&screen.window, press);
        ASSERT_TRUE(spinUntil([&] { return screen.popupVisible("informationDialog"); })) << "pressed " << press;
        auto* ok = screen.find("okButton");
        ASSERT_TRUE(spinUntil([&] { return ok->hasActiveFocus(); }));
        QTest::keyClick(&screen.window, press == Qt::Key_Space ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return !screen.popupVisible("informationDialog"); }));
    }
    EXPECT_EQ(server.requests().size(), 2u);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(login);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Login"));
}

// The window's close button ends the program (exit code 0) while the login
// screen is shown, and no longer once it has been replaced.
TEST(LoginScreen, CloseRequestEndsTheProgram) {
    SessionLink link(&processNetwork(), refusingUrl(), 5s);
    FakeMainWindow window;
    std::optional<int> exitCode;
    LoginPage page(LoginServices{&link, &window, [&](int code) { exitCode = code; }}, {});
    window.requestClose();
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 0);
    exitCode.reset();
    page.deactivate();
    window.requestClose();
    EXPECT_FALSE(exitCode);
}
