#include "windows_clipboard_paster.h"

#include "keyboard_log.h"
#include "typing.h"
#include "win32/clipboard_paste.h"

#include <QCoro/QCoroTimer>
#include <QScopeGuard>
#include <QTimer>

namespace scriva {

namespace {

using RestoreResult = win32::ClipboardPaste::RestoreResult;

// The reader may keep the clipboard open for a moment after it has read.
constexpr std::chrono::milliseconds kRestoreRetry{10};
constexpr int kRestoreAttempts = 100;

// Puts back what the clipboard held before the paste, once nobody has it open.
QCoro::Task<> restoreWhenFree(std::weak_ptr<win32::ClipboardPaste> alive) {
    for (int attempt = 0;; ++attempt) {
        {
            const auto clipboard = alive.lock();
            if (!clipboard || clipboard->restore() != RestoreResult::Busy) co_return;
        }
        if (attempt == kRestoreAttempts) {
            // Kept for the next paste: it puts the same contents back.
            qCWarning(lcKeyboard) << "The clipboard stayed open in another program; what it held before the "
                                     "paste could not be put back yet";
            co_return;
        }
        co_await waitPrecisely(kRestoreRetry);
    }
}

}  // namespace

WindowsClipboardPaster::WindowsClipboardPaster() : m_clipboard(std::make_shared<win32::ClipboardPaste>()) {}

WindowsClipboardPaster::~WindowsClipboardPaster() = default;

QCoro::Task<PasteOutcome> WindowsClipboardPaster::paste(QString text, std::chrono::milliseconds deadline) {
    const std::weak_ptr<win32::ClipboardPaste> alive = m_clipboard;
    win32::ClipboardPaste& clipboard = *m_clipboard;  // until the first co_await only
    if (!clipboard.begin(text.toStdU16String())) {
        qCWarning(lcKeyboard) << "The clipboard is held open by another program; the text was not pasted";
        co_return PasteOutcome::Failed;
    }
    if (!clipboard.sendPasteShortcut()) {
        qCWarning(lcKeyboard) << "SendInput did not insert the paste shortcut; the text was not pasted";
        co_await restoreWhenFree(alive);
        co_return PasteOutcome::Failed;
    }

    // Ends at the deadline, or as soon as the focused window has read the text.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    clipboard.setReadCallback([&wake] { wake.start(0); });
    // Declared after the timer, so that it runs first also when the task is
    // dropped while it waits.
    const auto forgetCallback = qScopeGuard([alive] {
        if (const auto current = alive.lock()) current->setReadCallback({});
    });
    wake.start(deadline);
    co_await wake;

    bool read = false;
    {
        const auto current = alive.lock();
        if (!current) co_return PasteOutcome::Deadline;  // gone meanwhile: its window rendered the text
        read = current->read();
    }
    if (!read) qCInfo(lcKeyboard) << "Nobody read the pasted text within" << deadline.count() << "ms";
    co_await restoreWhenFree(alive);
    co_return read ? PasteOutcome::Read : PasteOutcome::Deadline;
}

}  // namespace scriva
