/*
 * Checks by table what makeSafeForTyping keeps, replaces or drops before a text is typed. Line
 * breaks and tabs become spaces, other control characters and direction controls vanish, and the
 * rest passes through unit by unit.
 */
#include "text_safety.h"

#include <gtest/gtest.h>

namespace {

struct SafetyCase {
    const char* name;
    QString input;
    QString expected;
};
void PrintTo(const SafetyCase& c, std::ostream* os) { *os << c.name; }


// Builds a string from single UTF-16 units, which allows a zero or a lone surrogate that a UTF-8
// literal could not carry.
QString units(std::initializer_list<char16_t> list) {
    QString s;
    for (char16_t u : list) s.append(QChar(u));
    return s;
}

class TextSafetyTable : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(TextSafetyTable, MakesTextSafeForTyping) {
    EXPECT_EQ(scriva::makeSafeForTyping(GetParam().input), GetParam().expected);
}

// CR LF counts as one break, so "\r\n\r\n" gives two spaces, and so does "\n\r". The range cases
// test both edges: 0x9F goes but 0xA0 stays, and 0x2065 and 0x206A stay on either side of the
// dropped 0x2066 to 0x2069.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSafetyTable,
    ::testing::Values(
        SafetyCase{"PlainTextUnchanged", QString::fromUtf8("नमस्ते, world 42 😀"), QString::fromUtf8("नमस्ते, world 42 😀")},
        SafetyCase{"LineBreaksAndTabsBecomeOneSpaceEach", "a\r\nb\rc\nd\te", "a b c d e"},
        SafetyCase{"CrLfIsOnePairButLfCrIsTwo", "a\n\rb\r\n\r\nc", "a  b  c"},
        SafetyCase{"CrAtEnd", "rm -rf x\r", "rm -rf x "},
        SafetyCase{"OtherC0AndDelDropped", units({u'a', 0x00, 0x03, 0x08, 0x1B, u'[', u'b', 0x7F, 0x1F}), "a[b"},
        SafetyCase{"C1Dropped", units({0x80, u'x', 0x85, 0x9B, 0x9F, 0xA0}), units({u'x', 0xA0})},
        SafetyCase{"BidiControlsDropped",
                   units({0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, u'z', 0x2066, 0x2067,
                          0x2068, 0x2069}),
                   "z"},
        SafetyCase{"JoinersAndNeighboursStay", units({0x0915, 0x094D, 0x200D, 0x200C, 0x200B, 0x2065, 0x206A, 0x202F}),
                   units({0x0915, 0x094D, 0x200D, 0x200C, 0x200B, 0x2065, 0x206A, 0x202F})},
        SafetyCase{"EmojiSequenceWithZwjStays", QString::fromUtf8("👩‍💻"), QString::fromUtf8("👩‍💻")},
        SafetyCase{"LoneSurrogateKept", units({0xD83D, u'a'}), units({0xD83D, u'a'})},
        SafetyCase{"Empty", QString(), QString()}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
