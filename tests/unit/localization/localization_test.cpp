/*
 * Checks the text catalogue through its one shared instance: the order and size of the English
 * table, the wording of chosen entries, and the error for an unknown key. Lookups go through
 * getTranslatedValue, which throws instead of returning an empty text. The last test ties the
 * catalogue to the screens by scanning the QML sources for the keys they name and looking each one
 * up.
 */
#include "localization_service.h"
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using scriva::LocalizationService;
using scriva::UnknownCatalogueKey;

TEST(LocalizationService, OneSharedInstanceThatInitialisesAtOnce) {
    LocalizationService& first = LocalizationService::instance();
    EXPECT_EQ(&first, &LocalizationService::instance());
    first.initialize();
    EXPECT_EQ(first.languages().count("English"), 1u);
}

TEST(LocalizationService, EnglishTableHoldsTheCatalogueInOrder) {
    const auto& english = LocalizationService::instance().languages().at("English");
    // An assertion that stops the test, because the checks below index back from the end and would
    // run out of range on a table that is too short. Adding an entry to the catalogue means
    // changing this count.
    ASSERT_EQ(english.size(), 39u);
    EXPECT_EQ(english.front().first, "login_title");
    EXPECT_EQ(english[english.size() - 3].first, "linux_wayland_content");
    EXPECT_EQ(english[english.size() - 2].first, "linux_no_keycode_title");
    EXPECT_EQ(english.back().first, "linux_no_keycode_content");
}

TEST(LocalizationService, LooksUpExactTexts) {
    const struct {
        const char* key;
        QString text;
    } cases[] = {
        {"logout", "Logout"},
        {"login_title", "Login"},
        {"login_button", "Login"},
        {"connected", "Connected"},
        {"request_accept", "Please accept the request in the Dicto app..."},
        {"keyboard_switch_notice_title", "Keyboard switch notice...."},
        {"login_subtitle", "Enter the same number you used in the 'Dicto' app."},
        {"internet_check", "Please check your internet connection."},
        {"keyboard_switch_notice",
         "Your computer's keyboard was set to a different layout (like Google Input or InScript). "
         "For accurate and fast typing, we have switched to the English keyboard."},
        {"linux_no_keycode_title", "No Free Key Codes"},
        {"linux_no_keycode_content",
         "Scriva types through key codes that no key of the keyboard uses, and this X display has none "
         "left. Close programs that remap keys, or sign out and in again, then start Scriva again."},
    };
    // Two keys may share a text, as login_title and login_button do, so the key is printed to tell
    // failing rows apart.
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizationService::instance().getTranslatedValue(c.key), c.text) << c.key;
    }
}

TEST(LocalizationService, MultiLineTextsKeepTheirLineBreaks) {
    const struct {
        const char* key;
        qsizetype lineBreaks;
    } cases[] = {
        {"auto_connect_off_qr", 1},
        {"macos_permission_content", 2},
        {"linux_xdotool_content", 4},
        {"linux_wayland_content", 2},
    };
    // Counts newline characters only, so rewording a text passes as long as its line structure
    // stays.
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizationService::instance().getTranslatedValue(c.key).count('\n'), c.lineBreaks)
            << c.key;
    }
}

TEST(LocalizationService, UnknownKeyIsAnErrorNotAText) {
    // Lookup is exact: "Logout" differs from the real key "logout" by case and "logout " by a
    // trailing space, and neither is forgiven. The empty key is an error as well.
    for (const char* key : {"Logout", "logout ", "", "no_such_key"}) {
        EXPECT_THROW(LocalizationService::instance().getTranslatedValue(key), UnknownCatalogueKey)
            << '"' << key << '"';
    }
}

// A screen that names a key the catalogue lacks would show an empty text:
// every key the QML asks for must be there.
TEST(LocalizationService, HoldsEveryKeyTheScreensAskFor) {
    // The raw string needs its own delimiter because the pattern contains a bracket followed by a
    // quote, which would end a plain one. Group 1 is the key, so Catalogue.text("logout") yields
    // logout. A key that is built at run time does not match and is not checked here.
    const QRegularExpression lookup(QStringLiteral(R"re(Catalogue\.text\("([^"]*)"\))re"));
    int asked = 0;
    QDirIterator files(QStringLiteral(SCRIVA_QML_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString qml = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : lookup.globalMatch(qml)) {
            ++asked;
            // A missing key does not stop the scan, so one run reports them all, each with its
            // file.
            EXPECT_NO_THROW(LocalizationService::instance().getTranslatedValue(match.captured(1)))
                << file.fileName().toStdString();
        }
    }
    // Without this the test would pass having checked nothing if the directory were wrong or the
    // lookup syntax changed.
    EXPECT_GT(asked, 0) << "no Catalogue.text lookups found under " << SCRIVA_QML_DIR;
}
