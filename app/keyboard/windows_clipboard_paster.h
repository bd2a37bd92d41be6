#pragma once

#include "clipboard_paster.h"

#include <memory>

namespace scriva {

namespace win32 {
class ClipboardPaste;
}

// Pastes through the Windows clipboard (win32::ClipboardPaste). Lives on the
// UI thread: the clipboard's requests reach it through that thread's event
// loop while a paste waits.
class WindowsClipboardPaster final : public ClipboardPaster {
public:
    WindowsClipboardPaster();
    ~WindowsClipboardPaster() override;

    QCoro::Task<PasteOutcome> paste(QString text, std::chrono::milliseconds deadline) override;

private:
    // Shared with nobody; a paste that is still waiting holds a weak_ptr, so
    // that it touches nothing once the paster is gone.
    std::shared_ptr<win32::ClipboardPaste> m_clipboard;
};

}  // namespace scriva
