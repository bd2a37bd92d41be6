#include "keyboard_output.h"

#include "keyboard_log.h"

namespace scriva {

namespace {

// How often a paste is tried again while the clipboard cannot be taken
// (another program holds it open) before the text is typed instead.
constexpr int kPasteAttempts = 10;

// Pastes text once it would land; false when the clipboard could not be taken.
QCoro::Task<bool> pasteWhenItLands(std::weak_ptr<KeyEventSink> sink, std::shared_ptr<ClipboardPaster> paster,
                                   QString text, std::shared_ptr<TypingControl> control, PauseListener paused) {
    PauseReport pauseReport(std::move(paused));
    for (int attempt = 0; attempt < kPasteAttempts;) {
        std::optional<TypingBlock> block;
        {
            const auto target = sink.lock();
            if (!target) co_return true;  // its owner went away
            block = control->paused ? TypingBlock::Paused : target->blockedNow();
        }
        pauseReport.set(block);
        if (!block) {
            // A paste that nobody read in time counts as done; the paster says so.
            if (co_await paster->paste(text, kPasteReadDeadline) != PasteOutcome::Failed) co_return true;
            ++attempt;
        }
        co_await waitPrecisely(kBlockedRecheck);
    }
    co_return false;
}

}  // namespace

QCoro::Task<> KeyboardOutput::typeText(QString text, double typingSpeed) {
    if (m_insertion == TextInsertion::Paste) {
        if (std::shared_ptr<ClipboardPaster> paster = clipboardPaster()) {
            // The speed is checked as typing would: a bad one fails before anything goes in.
            pauseAfterCharacter(typingSpeed);
            if (co_await pasteWhenItLands(keySink(), paster, text, m_control, m_pauseListener)) co_return;
            qCWarning(lcKeyboard) << "The clipboard could not be taken: the text is typed instead";
        }
    }
    co_await typeCharacters(std::move(text), typingSpeed, m_control);
}

std::optional<TypingBlock> KeyboardOutput::typingBlocked() {
    if (m_control->paused) return TypingBlock::Paused;
    // Texts wait behind the rest of the one before them.
    if (m_control->restWaiting) return TypingBlock::FocusMoved;
    const auto sink = keySink().lock();
    return sink ? sink->blockedNow() : std::nullopt;
}

void KeyboardOutput::typeRestHere() {
    if (!m_control->restWaiting) return;
    m_control->typeRestHere = true;
    qCInfo(lcKeyboard) << "The rest of a text goes into the window focused now";
}

void KeyboardOutput::discardRest() {
    if (!m_control->restWaiting) return;
    m_control->discardRest = true;
    qCInfo(lcKeyboard) << "The rest of a text is dropped";
}

}  // namespace scriva
