// The typing routine over a recording sink, in a real Qt event loop. The
// waits are recorded through the routine's wait function (which still waits
// on the real timer), so the cases assert the order of events and waits.
#include "typing.h"

#include "run_task.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <deque>

#include <cmath>
#include <limits>

namespace {

using namespace std::chrono_literals;

// One line per step: "d0061" key-down, "u0061" key-up, "w25" a wait of 25 ms.
// "R" a key event the system refused.
class RecordingSink : public scriva::UnitKeyEventSink {
public:
    QStringList log;
    int textsEnded = 0;
    // Answers of blockedNow and of the key events, consumed one per question;
    // when they run out, nothing is blocked and every event goes in.
    std::deque<std::optional<scriva::TypingBlock>> blocks;
    std::deque<bool> inserted;

    std::optional<scriva::TypingBlock> blockedNow() override {
        if (blocks.empty()) return std::nullopt;
        const auto block = blocks.front();
        blocks.pop_front();
        return block;
    }

protected:
    bool sendUnitKey(char16_t unit, bool keyUp) override {
        const bool in = inserted.empty() || inserted.front();
        if (!inserted.empty()) inserted.pop_front();
        log << QStringLiteral("%1%2%3").arg(keyUp ? 'u' : 'd').arg(int(unit), 4, 16, QLatin1Char('0')).arg(in ? "" : "R");
        return in;
    }
    void textEnded(std::span<const scriva::TypedCharacter>) override { ++textsEnded; }
};

scriva::WaitFunction recordingWait(const std::shared_ptr<RecordingSink>& sink) {
    return [weak = std::weak_ptr(sink)](std::chrono::milliseconds pause) -> QCoro::Task<> {
        if (auto s = weak.lock()) s->log << QStringLiteral("w%1").arg(pause.count());
        co_await scriva::waitPrecisely(pause);
    };
}

struct TypingCase {
    const char* name;
    QString text;
    double speed;
    QString expected;  // the log, space separated
    bool fails = false;
};
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }


QString units(std::initializer_list<char16_t> list) {
    QString s;
    for (char16_t u : list) s.append(QChar(u));
    return s;
}

class TypingTable : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypingTable, SendsEventsAndWaitsInOrder) {
    const TypingCase& c = GetParam();
    auto sink = std::make_shared<RecordingSink>();
    bool failed = false;
    try {
        scriva::test::run(scriva::typeText(sink, c.text, c.speed, recordingWait(sink)));
    } catch (const scriva::InvalidTypingSpeed&) {
        failed = true;
    }
    EXPECT_EQ(failed, c.fails);
    EXPECT_EQ(sink->log.join(u' '), c.expected);
    EXPECT_EQ(sink->textsEnded, c.expected.isEmpty() ? 0 : 1);
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingTable,
    ::testing::Values(
        TypingCase{"Empty", QString(), 25, ""},
        TypingCase{"TwoLetters", "ab", 25, "d0061 u0061 w25 d0062 u0062 w25"},
        TypingCase{"DevanagariSixUnitsSixCharacters", QString::fromUtf8("नमस्ते"), 25,
                   "d0928 u0928 w25 d092e u092e w25 d0938 u0938 w25 d094d u094d w25 d0924 u0924 w25 "
                   "d0947 u0947 w25"},
        TypingCase{"SurrogatePairIsOneCharacter", units({0xD83D, 0xDE00}), 25, "dd83d ud83d dde00 ude00 w25"},
        TypingCase{"LoneHighSurrogateAtEnd", units({u'a', 0xD83D}), 25, "d0061 u0061 w25 dd83d ud83d w25"},
        TypingCase{"LoneHighSurrogateBeforeLetter", units({0xD83D, u'b'}), 25, "dd83d ud83d w25 d0062 u0062 w25"},
        TypingCase{"LowBeforeHighIsTwoCharacters", units({0xDE00, 0xD83D}), 5, "dde00 ude00 w5 dd83d ud83d w5"},
        TypingCase{"NulSkippedWithoutWait", units({u'a', 0, u'b'}), 25, "d0061 u0061 w25 d0062 u0062 w25"},
        TypingCase{"OnlyNul", units({0}), nan, ""},
        TypingCase{"SpeedTruncated", "a", 100.7, "d0061 u0061 w100"},
        TypingCase{"SpeedBelowOne", "ab", 0.9, "d0061 u0061 w0 d0062 u0062 w0"},
        TypingCase{"SpeedZero", "ab", 0, "d0061 u0061 w0 d0062 u0062 w0"},
        TypingCase{"SpeedNegative", "ab", -3, "d0061 u0061 w0 d0062 u0062 w0"},
        TypingCase{"NaNFailsAfterFirstCharacter", "abc", nan, "d0061 u0061", true},
        TypingCase{"InfinityFailsAfterFirstCharacter", units({0xD83D, 0xDE00, u'b'}), inf,
                   "dd83d ud83d dde00 ude00", true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Typing, FirstCharacterGoesOutBeforeReturningAndZeroWaitsLetOtherWorkRun) {
    auto sink = std::make_shared<RecordingSink>();
    auto task = scriva::typeText(sink, "abc", 0, recordingWait(sink));
    EXPECT_EQ(sink->log.join(u' '), "d0061 u0061 w0");
    // A timer due now runs between characters, even without a wait.
    QTimer::singleShot(0, [&] { sink->log << "timer"; });
    scriva::test::run(std::move(task));
    EXPECT_EQ(sink->log.join(u' '), "d0061 u0061 w0 timer d0062 u0062 w0 d0063 u0063 w0");
}

TEST(Typing, WaitsOnTheRealTimer) {
    auto sink = std::make_shared<RecordingSink>();
    QElapsedTimer clock;
    clock.start();
    scriva::test::run(scriva::typeText(sink, "abc", 20));
    EXPECT_GE(clock.elapsed(), 60);  // a lower bound only: never flaky
}

TEST(Typing, AStoppedKeyboardEndsTheTextBeforeItsNextCharacter) {
    auto sink = std::make_shared<RecordingSink>();
    auto control = std::make_shared<scriva::TypingControl>();
    auto task = scriva::typeText(sink, "abc", 10, recordingWait(sink), {}, control);
    control->stopped = true;
    scriva::test::run(std::move(task));
    EXPECT_EQ(sink->log.join(u' '), "d0061 u0061 w10");
}

// A sink that needs time before some characters (as X11 does while a new
// keyboard mapping settles): the routine waits and asks again.
class SlowToPrepareSink : public RecordingSink {
public:
    int asksLeft = 2;
    std::chrono::milliseconds delayBefore(std::span<const scriva::TypedCharacter> upcoming) override {
        log << QStringLiteral("ask%1").arg(upcoming.size());
        return asksLeft-- > 0 ? 7ms : 0ms;
    }
};

TEST(Typing, WaitsForTheSinkBeforeACharacter) {
    auto sink = std::make_shared<SlowToPrepareSink>();
    scriva::test::run(scriva::typeText(sink, "ab", 3, recordingWait(sink)));
    EXPECT_EQ(sink->log.join(u' '), "ask2 w7 ask2 w7 ask2 d0061 u0061 w3 ask1 d0062 u0062 w3");
}

// Typing pauses right before a character that would not land and goes on with
// that very character: nothing is dropped, nothing is typed while blocked.
TEST(Typing, PausesWhileBlockedOrRefusedAndGoesOnWithTheSameCharacter) {
    using scriva::TypingBlock;
    auto sink = std::make_shared<RecordingSink>();
    // a goes through; before b a modifier is held twice, then the focus is
    // gone once; b's key-down is then refused once; c goes through.
    sink->blocks = {std::nullopt, TypingBlock::ModifierHeld, TypingBlock::ModifierHeld, TypingBlock::NoFocus};
    sink->inserted = {true, true, false};
    QStringList pauses;
    scriva::test::run(scriva::typeText(sink, "abc", 2, recordingWait(sink), [&](std::optional<TypingBlock> block) {
        pauses << (block ? QString::number(int(*block)) : QStringLiteral("on"));
    }));
    EXPECT_EQ(sink->log.join(u' '),
              "d0061 u0061 w2 w100 w100 w100 d0062R w100 d0062 u0062 w2 d0063 u0063 w2");
    // Told once per change, and that typing went on.
    EXPECT_EQ(pauses.join(u' '), QStringLiteral("%1 %2 %3 on")
                                     .arg(int(TypingBlock::ModifierHeld))
                                     .arg(int(TypingBlock::NoFocus))
                                     .arg(int(TypingBlock::KeysRefused)));
}

// A sink that finds, as it sends, that the target has moved since its
// landing check (X11: a click between the check and the key) sends nothing:
// the routine looks again and goes on with that very character, and it is
// no pause to tell of.
TEST(Typing, ATargetThatMovedBeforeTheKeyIsLookedAtAgainAndNothingIsLost) {
    class MovingSink : public scriva::KeyEventSink {
    public:
        QStringList log;
        int movesLeft = 2;
        scriva::KeysSent sendCharacter(const scriva::TypedCharacter& character) override {
            if (character.codePoint() == U'b' && movesLeft-- > 0) return scriva::KeysSent::TargetMoved;
            log << QString::fromStdU16String(std::u16string(character.utf16()));
            return scriva::KeysSent::Yes;
        }
    };
    auto sink = std::make_shared<MovingSink>();
    std::vector<std::optional<scriva::TypingBlock>> heard;
    scriva::test::run(scriva::typeText(sink, "abc", 0, scriva::waitPrecisely,
                                       [&](std::optional<scriva::TypingBlock> block) { heard.push_back(block); }));
    EXPECT_EQ(sink->log.join(QString()), "abc");
    EXPECT_TRUE(heard.empty());
}

TEST(Typing, ASecondUnitRefusedAfterTheFirstWentInIsNotSentAgain) {
    // Half a surrogate pair cannot be taken back: the rest follows, once.
    auto sink = std::make_shared<RecordingSink>();
    sink->inserted = {true, true, false, true};
    scriva::test::run(scriva::typeText(sink, QString::fromUtf8("😀"), 0, recordingWait(sink)));
    EXPECT_EQ(sink->log.join(u' '), "dd83d ud83d dde00R ude00 w0");
}

TEST(Typing, APauseEndsForTheListenerWhenTheKeyboardStops) {
    auto sink = std::make_shared<RecordingSink>();
    sink->blocks = {scriva::TypingBlock::NoFocus};
    auto control = std::make_shared<scriva::TypingControl>();
    std::vector<std::optional<scriva::TypingBlock>> heard;
    auto task = scriva::typeText(
        sink, "a", 0, scriva::waitPrecisely,
        [&](std::optional<scriva::TypingBlock> block) { heard.push_back(block); }, control);
    control->stopped = true;
    scriva::test::run(std::move(task));
    EXPECT_EQ(heard, (std::vector<std::optional<scriva::TypingBlock>>{scriva::TypingBlock::NoFocus, std::nullopt}));
}

}  // namespace
