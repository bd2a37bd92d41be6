#include "keyboard_output.h"

#include "keyboard_log.h"

#include <QCoro/QCoroSignal>

#include <deque>

namespace scriva {

namespace detail {

// Texts take turns in the order they asked: one out at a time. The text at
// the front of the line has its turn.
class TypingTurns : public QObject {
    Q_OBJECT
public:
    std::deque<quint64> line;
    quint64 issued = 0;
signals:
    void passed();
};

}  // namespace detail

namespace {

// How often a paste is tried again while the clipboard cannot be taken
// (another program holds it open) before the text is typed instead.
constexpr int kPasteAttempts = 10;

// A text's place in the line, from its call until it ends however it ends.
class Ticket {
public:
    explicit Ticket(std::shared_ptr<detail::TypingTurns> turns) : m_turns(std::move(turns)), m_id(m_turns->issued++) {
        m_turns->line.push_back(m_id);
    }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() {
        const bool hadTurn = m_turns->line.front() == m_id;
        std::erase(m_turns->line, m_id);
        // From the event loop: the next text starts after this routine has left.
        if (hadTurn) QMetaObject::invokeMethod(m_turns.get(), &detail::TypingTurns::passed, Qt::QueuedConnection);
    }
    QCoro::Task<> turn() {
        while (m_turns->line.front() != m_id) co_await qCoro(m_turns.get(), &detail::TypingTurns::passed);
    }

private:
    std::shared_ptr<detail::TypingTurns> m_turns;
    quint64 m_id;
};

// Pastes text once it would land; false when the clipboard could not be taken.
QCoro::Task<bool> pasteWhenItLands(KeyEventSink& sink, ClipboardPaster& paster, const QString& text,
                                   TypingControl& control, PauseListener paused) {
    LandingGate gate(sink, &control, std::move(paused));
    for (int attempt = 0; attempt < kPasteAttempts;) {
        if (gate.dropped()) co_return true;
        if (!gate.look(true)) {
            // A paste that nobody read in time counts as done; the paster says so.
            if (co_await paster.paste(text, kPasteReadDeadline) != PasteOutcome::Failed) {
                gate.sent();
                co_return true;
            }
            ++attempt;
        }
        co_await waitPrecisely(kBlockedRecheck);
    }
    co_return false;
}

}  // namespace

struct KeyboardOutput::Shared {
    std::unique_ptr<KeyboardPlatform> platform;
    std::shared_ptr<TypingControl> control = std::make_shared<TypingControl>();
    std::shared_ptr<detail::TypingTurns> turns = std::make_shared<detail::TypingTurns>();
    TextInsertion insertion = TextInsertion::Type;
};

KeyboardOutput::KeyboardOutput(std::unique_ptr<KeyboardPlatform> platform, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->platform = std::move(platform);
}

KeyboardOutput::~KeyboardOutput() { stop(); }

QCoro::Task<> KeyboardOutput::typeInTurn(std::shared_ptr<Shared> shared, QString text, double typingSpeed,
                                         PauseListener paused) {
    Ticket ticket(shared->turns);
    co_await ticket.turn();
    if (shared->control->stopped) co_return;

    const std::shared_ptr<KeyEventSink> sink = shared->platform->keySink();
    if (!sink) throw TypingUnavailableError();
    if (shared->insertion == TextInsertion::Paste) {
        if (const std::shared_ptr<ClipboardPaster> paster = shared->platform->paster()) {
            // The speed is checked as typing would: a bad one fails before anything goes in.
            pauseAfterCharacter(typingSpeed);
            if (co_await pasteWhenItLands(*sink, *paster, text, *shared->control, paused)) co_return;
            qCWarning(lcKeyboard) << "The clipboard could not be taken: the text is typed instead";
        }
    }
    co_await scriva::typeText(sink, std::move(text), typingSpeed, pacedWait(), std::move(paused), shared->control);
}

QCoro::Task<> KeyboardOutput::typeText(QString text, double typingSpeed, PauseListener paused) {
    return typeInTurn(m_shared, std::move(text), typingSpeed, std::move(paused));
}

std::optional<TypingBlock> KeyboardOutput::typingBlocked() {
    const TypingControl& control = *m_shared->control;
    if (control.paused) return TypingBlock::Paused;
    // Texts wait behind the rest of the one before them.
    if (control.restWaiting) return TypingBlock::FocusMoved;
    typingUnavailable();  // a change is told to those who show it
    const std::shared_ptr<KeyEventSink> sink = m_shared->platform->keySink();
    return sink ? sink->blockedNow() : std::nullopt;
}

std::optional<TypingUnavailable> KeyboardOutput::typingUnavailable() {
    std::optional<TypingUnavailable> reason = m_shared->platform->typingUnavailable();
    if (reason != m_lastUnavailable) {
        m_lastUnavailable = reason;
        // Asked while a screen reads its fields: told once that has ended.
        QMetaObject::invokeMethod(this, &KeyboardOutput::typingUnavailableChanged, Qt::QueuedConnection);
    }
    return reason;
}

void KeyboardOutput::setTypingPaused(bool paused) { m_shared->control->paused = paused; }
bool KeyboardOutput::typingPaused() const { return m_shared->control->paused; }
bool KeyboardOutput::restWaiting() const { return m_shared->control->restWaiting; }
void KeyboardOutput::setTextInsertion(TextInsertion insertion) { m_shared->insertion = insertion; }
TextInsertion KeyboardOutput::textInsertion() const { return m_shared->insertion; }

void KeyboardOutput::typeRestHere() {
    if (!m_shared->control->restWaiting) return;
    m_shared->control->typeRestHere = true;
    qCInfo(lcKeyboard) << "The rest of a text goes into the window focused now";
}

void KeyboardOutput::discardRest() {
    if (!m_shared->control->restWaiting) return;
    m_shared->control->discardRest = true;
    qCInfo(lcKeyboard) << "The rest of a text is dropped";
}

QCoro::Task<bool> KeyboardOutput::switchKeyboardIfNecessary() {
    // The platform's guard touches nothing of it after its wait.
    return m_shared->platform->switchKeyboardIfNecessary();
}

void KeyboardOutput::resetKeyboardCheck() { m_shared->platform->resetKeyboardCheck(); }

void KeyboardOutput::stop() { m_shared->control->stopped = true; }

}  // namespace scriva

#include "keyboard_output.moc"
