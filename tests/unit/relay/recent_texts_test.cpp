// The last texts taken, as the tray's Recent texts shows and copies them.
#include "recent_texts.h"

#include <gtest/gtest.h>

namespace {

// Of seven texts added, the first two have been pushed out. Index 0 is the newest, and an index
// past the end or below zero gives nullopt instead of failing.
TEST(RecentTexts, KeepsTheNewestFiveAndShowsTheirBeginnings) {
    scriva::RecentTexts recent;
    for (int i = 1; i <= 7; ++i) recent.add(QStringLiteral("text %1").arg(i));
    EXPECT_EQ(recent.labels(), (QStringList{"text 7", "text 6", "text 5", "text 4", "text 3"}));
    EXPECT_EQ(recent.at(0), QStringLiteral("text 7"));
    EXPECT_EQ(recent.at(4), QStringLiteral("text 3"));
    EXPECT_EQ(recent.at(5), std::nullopt);
    EXPECT_EQ(recent.at(-1), std::nullopt);
}

// The limit counts characters, not UTF-16 units. A cut at 40 units would split the emoji of the
// fourth row, which takes units 40 and 41. A shortened label gets an ellipsis (U+2026) on top of
// its forty characters.
TEST(RecentTexts, LabelsAreCutAtFortyCharactersAndNeverInsideOne) {
    const struct {
        const char* name;
        QString text;
        QString label;
    } cases[] = {
        {"short", "नमस्ते दुनिया", "नमस्ते दुनिया"},
        {"exactly forty", QString(40, u'a'), QString(40, u'a')},
        {"forty-one", QString(41, u'a'), QString(40, u'a') + QChar(0x2026)},
        // 39 letters and an emoji: forty characters, forty-one code units.
        {"an emoji at the edge", QString(39, u'a') + QStringLiteral("😀b"),
         QString(39, u'a') + QStringLiteral("😀") + QChar(0x2026)},
        {"surrounding spaces", "  spoken  ", "spoken"},
    };
    for (const auto& c : cases) {
        scriva::RecentTexts recent;
        recent.add(c.text);
        EXPECT_EQ(recent.labels(), QStringList{c.label}) << c.name;
        // Trimming and cutting affect the label alone: "  spoken  " comes back with its spaces.
        EXPECT_EQ(recent.at(0), c.text) << c.name << ": copied whole";
    }
}

}  // namespace
