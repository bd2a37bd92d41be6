#pragma once

// Pasting a text through the Windows clipboard, for programs that ignore
// Unicode key events: what the clipboard holds is kept, the text takes its
// place (rendered only when a window asks for it, so that the read is seen),
// Ctrl+V is pressed, and the kept contents go back unless somebody copied
// something meanwhile. Qt-free, so that it builds with MinGW and runs under
// Wine. Windows only.

#include "windows_api.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace scriva::win32 {

class ClipboardPaste {
public:
    enum class RestoreResult {
        Restored,   // the kept contents are back (an empty clipboard is empty again)
        LeftAlone,  // somebody else has put something on the clipboard since: it stays
        Busy,       // another window has the clipboard open; ask again shortly
    };

    // Creates a message-only window on the calling thread. Every call below
    // must come from that thread, and the thread must dispatch its messages
    // (a Qt event loop does) while a window reads the text.
    ClipboardPaste();
    ~ClipboardPaste();
    ClipboardPaste(const ClipboardPaste&) = delete;
    ClipboardPaste& operator=(const ClipboardPaste&) = delete;

    // Keeps a copy of the clipboard's contents and offers text in their
    // place, marked so that neither clipboard history nor the cloud clipboard
    // take it. False when the clipboard could not be had (another program
    // keeps it open): then nothing has changed.
    bool begin(std::u16string text);

    // Presses Ctrl+V with the virtual key that the foreground window's layout
    // gives 'v'. False when the system did not insert the key events.
    bool sendPasteShortcut();

    // Whether a window has read the text since begin().
    bool read() const { return m_read; }
    // Called once a window reads the text, from the window procedure while
    // the reader waits for it: keep it short.
    void setReadCallback(std::function<void()> callback) { m_onRead = std::move(callback); }

    // Whether the clipboard still holds our text, as far as we were told.
    bool holdsClipboard() const { return m_offering; }

    // Puts the kept contents back while the clipboard still holds our text.
    // Busy leaves everything as it was, so it can be asked again.
    RestoreResult restore();

private:
    struct KeptFormat {
        UINT format;
        std::vector<std::byte> bytes;
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static std::vector<KeptFormat> copyContents();  // the clipboard is open
    bool handleMessage(UINT message, WPARAM wParam);
    bool renderText();
    void forget();  // drops the kept contents

    HWND m_window = nullptr;
    std::u16string m_text;
    std::vector<KeptFormat> m_kept;
    DWORD m_sequence = 0;     // the clipboard's sequence number after our last own change
    bool m_offering = false;  // our text is on the clipboard
    bool m_keeping = false;   // m_kept waits to go back
    bool m_read = false;
    std::function<void()> m_onRead;
};

}  // namespace scriva::win32
