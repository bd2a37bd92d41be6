// The dialog that asks for the proxy's login, on an offscreen window over
// the login screen's background, driven through its items: it opens once
// when a request meets a proxy that asks (407), says which proxy, masks the
// password, and what the user enters and ticks goes to the proxy with the
// next request and into the credential store; after a refusal it says so
// and keeps the user name; Cancel declines. A window minimised or hidden
// comes forward with each question, through the window manager.
//
// With SCRIVA_PROXY_DIALOG_PNG set, the filled-in dialog is saved there.
#include "fake_store.h"
#include "proxy_credentials.h"
#include "qt/qt_window_manager.h"
#include "run_task.h"
#include "scripted_http_server.h"
#include "screen_window.h"
#include "window_preparation.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace scriva;
using namespace scriva::test;

namespace {

constexpr char kUser[] = "r.sharma";
constexpr char kPassword[] = "monsoon-2024";

class ProxyDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QUrl address(proxy.baseUrl());
        proxyAddress = QStringLiteral("127.0.0.1:%1").arg(address.port());
        network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, address.host(), quint16(address.port())));

        QQmlComponent component(&screen.engine);
        component.setData(R"(
            import QtQuick
            import Scriva.Components
            import Scriva.Proxy
            Rectangle {
                id: host
                required property ProxyCredentials credentials
                color: Theme.loginBackground
                ProxyCredentialsDialog { credentials: host.credentials }
            })",
                          QUrl(QStringLiteral("qrc:/scriva-test/ProxyDialogHost.qml")));
        root.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("credentials"), QVariant::fromValue(&credentials)}})));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(screen.window.contentItem());
        root->setSize(QSizeF(550, 450));
    }

    // The status of a GET through the proxy (0 when it did not answer it).
    int get() {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QStringLiteral("http://database.example/x")))));
        spinUntil([&] { return reply->isFinished(); });
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    bool dialogOpen() const { return screen.popupVisible("proxyCredentialsDialog"); }
    QQuickItem* input(const char* field) const {
        QQuickItem* item = screen.find(field);
        return item ? item->property("input").value<QQuickItem*>() : nullptr;
    }
    void press(const char* button) {
        QObject* item = screen.object(button);
        ASSERT_TRUE(item) << button;
        QMetaObject::invokeMethod(item, "clicked");
    }

    // Answers for the database with the right login, asks (407) otherwise.
    ScriptedHttpServer proxy{[](const RecordedRequest& request) {
        if (request.header("Proxy-Authorization") == "Basic " + (QByteArray(kUser) + ':' + kPassword).toBase64()) {
            return ScriptedReply::json("{}");
        }
        ScriptedReply reply = ScriptedReply::withType("text/html", "<html>Proxy login required</html>");
        reply.status = 407;
        reply.headers = {{"Proxy-Authenticate", "Basic realm=\"corporate\""}};
        return reply;
    }};
    QString proxyAddress;
    QNetworkAccessManager network;
    std::shared_ptr<FakeStore::State> store = std::make_shared<FakeStore::State>();
    ProxyCredentials credentials{&network, std::make_unique<FakeStore>(store)};
    ScreenWindow screen{nullptr, nullptr, ScreenWindow::NoScreen};
    std::unique_ptr<QQuickItem> root;
};

TEST_F(ProxyDialogTest, AsksWhichProxyAndSendsWhatTheUserEnters) {
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(get(), 407);
    ASSERT_TRUE(spinUntil([&] { return dialogOpen(); }));
    EXPECT_EQ(get(), 407);  // a second failure while the question is open

    QObject* message = screen.object("dialogMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(),
              QStringLiteral("The proxy server at %1 asks for a user name and password.").arg(proxyAddress));
    QQuickItem* user = input("proxyUser");
    QQuickItem* password = input("proxyPassword");
    ASSERT_TRUE(user && password);
    EXPECT_TRUE(user->hasActiveFocus());
    EXPECT_EQ(password->property("echoMode").toInt(), 2) << "TextInput.Password";
    EXPECT_FALSE(screen.find("proxyRefused")->isVisible());
    EXPECT_FALSE(screen.find("proxyOkButton")->isEnabled()) << "no user name yet";
    EXPECT_FALSE(screen.object("proxyRemember")->property("checked").toBool());

    user->setProperty("text", QString::fromLatin1(kUser));
    password->setProperty("text", QString::fromLatin1(kPassword));
    screen.object("proxyRemember")->setProperty("checked", true);
    EXPECT_TRUE(screen.find("proxyOkButton")->isEnabled());
    EXPECT_EQ(password->property("displayText").toString(), QString(int(sizeof kPassword) - 1, QChar(0x2022)));
    if (const QString shot = qEnvironmentVariable("SCRIVA_PROXY_DIALOG_PNG"); !shot.isEmpty()) {
        spin(std::chrono::milliseconds(300));  // the popup's opening transition
        EXPECT_TRUE(screen.grab().save(shot));
    }

    press("proxyOkButton");
    EXPECT_TRUE(spinUntil([&] { return !dialogOpen(); }));
    EXPECT_EQ(password->property("text").toString(), QString()) << "not kept in the dialog";
    EXPECT_EQ(get(), 200);
    EXPECT_EQ(get(), 200);
    EXPECT_FALSE(dialogOpen());
    ASSERT_TRUE(spinUntil([&] { return !store->entries.empty(); }));
    const ProxyLogin kept = store->entries.begin()->second;
    EXPECT_EQ(store->entries.begin()->first, ProxyCredentials::storeEntry(proxyAddress));
    EXPECT_EQ(kept.user, QString::fromLatin1(kUser));
    EXPECT_EQ(kept.password, QString::fromLatin1(kPassword));
}

TEST_F(ProxyDialogTest, AfterARefusalSaysSoKeepsTheUserNameAndCancelDeclines) {
    EXPECT_EQ(get(), 407);
    ASSERT_TRUE(spinUntil([&] { return dialogOpen(); }));
    input("proxyUser")->setProperty("text", QString::fromLatin1(kUser));
    input("proxyPassword")->setProperty("text", QStringLiteral("wrong"));
    press("proxyOkButton");
    EXPECT_TRUE(spinUntil([&] { return !dialogOpen(); }));

    EXPECT_EQ(get(), 407);  // refused
    ASSERT_TRUE(spinUntil([&] { return dialogOpen(); }));
    EXPECT_TRUE(screen.find("proxyRefused")->isVisible());
    EXPECT_EQ(input("proxyUser")->property("text").toString(), QString::fromLatin1(kUser));
    EXPECT_EQ(input("proxyPassword")->property("text").toString(), QString());
    EXPECT_TRUE(input("proxyPassword")->hasActiveFocus());

    press("proxyCancelButton");
    EXPECT_TRUE(spinUntil([&] { return !dialogOpen(); }));
    EXPECT_FALSE(credentials.asking());
    EXPECT_EQ(get(), 407);
    spin(std::chrono::milliseconds(200));
    EXPECT_FALSE(dialogOpen()) << "declined: not asked again";
    EXPECT_TRUE(store->entries.empty());
}

// Each question brings the window forward, wherever it was: minimised for
// the first, hidden (in the tray) for the one after a refusal.
TEST_F(ProxyDialogTest, EachQuestionBringsTheWindowForward) {
    QtWindowManager windowManager(screen.window);
    bringQuestionsForward(credentials, windowManager);
    const auto inFront = [&] {
        return screen.window.isVisible() && !screen.window.windowStates().testFlag(Qt::WindowMinimized);
    };
    const struct {
        const char* where;
        std::function<void()> away;
    } rows[] = {{"minimised", [&] { screen.window.showMinimized(); }}, {"hidden", [&] { screen.window.hide(); }}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        row.away();
        ASSERT_TRUE(spinUntil([&] { return !inFront(); }));
        EXPECT_EQ(get(), 407);
        ASSERT_TRUE(spinUntil([&] { return dialogOpen(); }));
        EXPECT_TRUE(spinUntil(inFront));
        // A wrong login: the proxy refuses it, and the next request asks again.
        input("proxyUser")->setProperty("text", QString::fromLatin1(kUser));
        input("proxyPassword")->setProperty("text", QStringLiteral("wrong"));
        press("proxyOkButton");
        ASSERT_TRUE(spinUntil([&] { return !dialogOpen(); }));
    }
}

}  // namespace
