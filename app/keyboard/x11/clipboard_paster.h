#pragma once

// The interface, not this file: a quoted include looks beside this file first.
#include "../clipboard_paster.h"

#include <memory>

namespace scriva::x11 {

// Pastes through the X selections, on a connection of its own and a hidden
// window that owns CLIPBOARD (and PRIMARY, for xterm) while the text waits
// to be read. Its events are read on the Qt event loop.
//
// What the selections held before is copied, format by format, and offered
// again by this window once the text is read (the previous owner gives up
// when the selection is taken, and most programs, xclip too, exit or forget
// their copy then). So after a paste this object keeps serving the user's
// clipboard for as long as it owns it: until someone copies something new,
// or this object goes away.
class X11ClipboardPaster final : public ClipboardPaster {
public:
    // Null without an X display, or where the display lacks XTest.
    static std::unique_ptr<X11ClipboardPaster> open();
    ~X11ClipboardPaster() override;
    X11ClipboardPaster(const X11ClipboardPaster&) = delete;
    X11ClipboardPaster& operator=(const X11ClipboardPaster&) = delete;

    // The text counts as read once a program of the focused window (the
    // same X client, or the same process) was given it in a text format;
    // a clipboard manager that reads the new clipboard does not count.
    QCoro::Task<PasteOutcome> paste(QString text, std::chrono::milliseconds deadline) override;

    struct State;

private:
    explicit X11ClipboardPaster(std::shared_ptr<State> state);

    // Pastes in progress hold it weakly: one that resumes after this object
    // is gone touches nothing.
    std::shared_ptr<State> m_state;
};

}  // namespace scriva::x11
