// The user's say over typing, through the keyboard output that the relay
// uses: a text stays in the window it began in, typing can be paused, and
// texts can go in through the clipboard instead. The recording keyboard runs
// the real typing routine; the windows are numbers it is told.
#include "recording_keyboard.h"

#include "run_task.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using scriva::TypingBlock;
using scriva::test::RecordingKeyboard;
using scriva::test::spin;
using scriva::test::spinUntil;

constexpr std::uint64_t kFirstWindow = 11;
constexpr std::uint64_t kSecondWindow = 22;
constexpr double kSpeed = 15;
const QString kText = QStringLiteral("नमस्ते दुनिया 😀 ok");

struct Keyboard {
    RecordingKeyboard keyboard;
    std::vector<std::optional<TypingBlock>> pauses;  // as the pause listener heard them

    Keyboard() {
        keyboard.setFocusedWindow(kFirstWindow);
    }
    // Types as the relay does: the pause listener hears of this text's pauses.
    QCoro::Task<> type(QString text, double speed) {
        return keyboard.typeText(std::move(text), speed,
                                 [this](std::optional<TypingBlock> block) { pauses.push_back(block); });
    }
    qsizetype typed() const { return keyboard.typedText().size(); }
    // Nothing more arrives for a while: a paused text stays paused.
    bool staysAt(qsizetype count) {
        spin(300ms);
        return typed() == count;
    }
};

enum class Resolution { FocusComesBack, TypeRestHere, DiscardRest };
struct FocusCase {
    const char* name;
    Resolution resolution;
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusMoves : public ::testing::TestWithParam<FocusCase> {};

TEST_P(FocusMoves, TheRestWaitsForItsWindowUntilTheUserDecides) {
    Keyboard k;
    auto text = k.type(kText, kSpeed);
    ASSERT_TRUE(spinUntil([&] { return k.typed() >= 3; }));
    k.keyboard.setFocusedWindow(kSecondWindow);
    ASSERT_TRUE(spinUntil([&] { return k.keyboard.restWaiting(); }));
    const qsizetype atMove = k.typed();
    EXPECT_TRUE(k.staysAt(atMove)) << "nothing goes into the other window";
    EXPECT_EQ(k.keyboard.typingBlocked(), TypingBlock::FocusMoved) << "the texts after it wait behind it";
    EXPECT_EQ(k.pauses.back(), TypingBlock::FocusMoved);

    switch (GetParam().resolution) {
    case Resolution::FocusComesBack:
        k.keyboard.setFocusedWindow(kFirstWindow);
        ASSERT_TRUE(spinUntil([&] { return !k.keyboard.restWaiting(); }));
        k.keyboard.discardRest();  // said once nothing waits: ignored
        break;
    case Resolution::TypeRestHere: k.keyboard.typeRestHere(); break;
    case Resolution::DiscardRest: k.keyboard.discardRest(); break;
    }
    scriva::test::run(std::move(text));
    EXPECT_FALSE(k.keyboard.restWaiting());
    EXPECT_EQ(k.pauses.back(), std::nullopt);
    if (GetParam().resolution == Resolution::DiscardRest) {
        EXPECT_EQ(k.keyboard.typedText(), kText.left(atMove));
    } else {
        EXPECT_EQ(k.keyboard.typedText(), kText);
    }

    // The next text starts afresh wherever the focus is, and a choice made
    // earlier does not carry over to it.
    k.keyboard.clearEvents();
    k.keyboard.setFocusedWindow(kSecondWindow);
    scriva::test::run(k.type(QStringLiteral("next"), 0));
    EXPECT_EQ(k.keyboard.typedText(), QStringLiteral("next"));
    EXPECT_EQ(k.keyboard.typingBlocked(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FocusMoves,
                         ::testing::Values(FocusCase{"FocusComesBack", Resolution::FocusComesBack},
                                           FocusCase{"TypeRestHere", Resolution::TypeRestHere},
                                           FocusCase{"DiscardRest", Resolution::DiscardRest}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TypingControl, AClosedOrUnknownWindowIsTreatedAsTheRules) {
    // The window closes: the rest waits as for any other window, and "type
    // the rest here" sends it where the focus is now.
    Keyboard k;
    auto text = k.type(kText, kSpeed);
    ASSERT_TRUE(spinUntil([&] { return k.typed() >= 3; }));
    k.keyboard.setTypingBlocked(TypingBlock::NoFocus);  // the window went; nothing has the focus
    k.keyboard.setFocusedWindow(kSecondWindow);
    spin(200ms);
    k.keyboard.setTypingBlocked(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return k.keyboard.restWaiting(); }));
    k.keyboard.typeRestHere();
    scriva::test::run(std::move(text));
    EXPECT_EQ(k.keyboard.typedText(), kText);

    // Where the window cannot be told, typing goes on.
    Keyboard unknown;
    unknown.keyboard.setFocusedWindow(0);
    auto second = unknown.type(kText, kSpeed);
    ASSERT_TRUE(spinUntil([&] { return unknown.typed() >= 3; }));
    unknown.keyboard.setFocusedWindow(kSecondWindow);
    scriva::test::run(std::move(second));
    EXPECT_EQ(unknown.keyboard.typedText(), kText);
    EXPECT_FALSE(unknown.keyboard.restWaiting());
}

TEST(TypingControl, PausingStopsBeforeTheNextCharacterAndKeepsNewTextsOut) {
    Keyboard k;
    auto text = k.type(kText, kSpeed);
    ASSERT_TRUE(spinUntil([&] { return k.typed() >= 3; }));
    k.keyboard.setTypingPaused(true);
    ASSERT_TRUE(spinUntil([&] { return !k.pauses.empty() && k.pauses.back() == TypingBlock::Paused; }));
    EXPECT_TRUE(k.staysAt(k.typed()));
    EXPECT_EQ(k.keyboard.typingBlocked(), TypingBlock::Paused);
    // Moving the focus while paused: the pause still says why.
    k.keyboard.setFocusedWindow(kSecondWindow);
    EXPECT_TRUE(k.staysAt(k.typed()));
    k.keyboard.setFocusedWindow(kFirstWindow);
    k.keyboard.setTypingPaused(false);
    scriva::test::run(std::move(text));
    EXPECT_EQ(k.keyboard.typedText(), kText);
    EXPECT_EQ(k.keyboard.typingBlocked(), std::nullopt);
}

// A paster that records what it was given and answers as told.
class FakePaster : public scriva::ClipboardPaster {
public:
    QStringList pasted;
    int failuresLeft = 0;
    QCoro::Task<scriva::PasteOutcome> paste(QString text, std::chrono::milliseconds) override {
        if (failuresLeft > 0) {
            --failuresLeft;
            co_return scriva::PasteOutcome::Failed;
        }
        pasted << text;
        co_return scriva::PasteOutcome::Read;
    }
};

TEST(TypingControl, PastingWaitsForTheSameChecksAndTypesWhenTheClipboardCannotBeHad) {
    Keyboard k;
    auto paster = std::make_shared<FakePaster>();
    k.keyboard.setPaster(paster);
    k.keyboard.setTextInsertion(scriva::TextInsertion::Paste);

    // Held back while a key is held, then pasted whole; nothing typed.
    k.keyboard.setTypingBlocked(TypingBlock::ModifierHeld);
    auto held = k.type(kText, kSpeed);
    ASSERT_TRUE(spinUntil([&] { return !k.pauses.empty(); }));
    EXPECT_EQ(k.pauses.back(), TypingBlock::ModifierHeld);
    spin(200ms);
    EXPECT_TRUE(paster->pasted.isEmpty());
    k.keyboard.setTypingBlocked(std::nullopt);
    scriva::test::run(std::move(held));
    EXPECT_EQ(paster->pasted, QStringList{kText});
    EXPECT_EQ(k.pauses.back(), std::nullopt);

    // Paused: not pasted until resumed.
    k.keyboard.setTypingPaused(true);
    auto paused = k.type(QStringLiteral("second "), kSpeed);
    spin(300ms);
    EXPECT_EQ(paster->pasted.size(), 1);
    k.keyboard.setTypingPaused(false);
    scriva::test::run(std::move(paused));
    EXPECT_EQ(paster->pasted.last(), QStringLiteral("second "));

    // A clipboard that cannot be had for a second: the text is typed instead, once.
    paster->failuresLeft = 1000;
    scriva::test::run(k.type(QStringLiteral("typed "), 0));
    EXPECT_EQ(paster->pasted.size(), 2);
    EXPECT_EQ(k.keyboard.typedText(), QStringLiteral("typed "));
    // A speed typing could not use fails here too, before anything goes in.
    EXPECT_THROW(scriva::test::run(k.type(QStringLiteral("x"), std::nan(""))),
                 scriva::InvalidTypingSpeed);
    EXPECT_EQ(paster->pasted.size(), 2);
}

// The keyboard is the process's one: texts asked for at once (the end of a
// session that was signed out, and the next session's first) go out one
// after the other, in the order asked, and the first goes out at once.
// Stopping the keyboard ends the text under way and those waiting their turn.
TEST(KeyboardTurns, TextsAskedAtOnceGoOutWholeInTurnAndAStopEndsThemAll) {
    Keyboard k;
    auto first = k.type(QStringLiteral("first "), 2);
    EXPECT_EQ(k.typed(), 1) << "the first character goes out before the call returns";
    auto second = k.type(QString::fromUtf8("दूसरा 😀 "), 0);
    scriva::test::run(std::move(first));
    scriva::test::run(std::move(second));
    EXPECT_EQ(k.keyboard.typedText(), QString::fromUtf8("first दूसरा 😀 "));

    k.keyboard.clearEvents();
    auto underWay = k.type(kText, kSpeed);
    auto waiting = k.type(QStringLiteral("never"), 0);
    k.keyboard.output()->stop();
    scriva::test::run(std::move(underWay));
    scriva::test::run(std::move(waiting));
    EXPECT_EQ(k.keyboard.typedText(), kText.left(1));
}

}  // namespace
