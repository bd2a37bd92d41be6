#pragma once

// The interface, not this file: a quoted include looks beside this file first.
#include "../clipboard_paster.h"

#include <QThread>

#include <memory>
#include <vector>

namespace scriva::x11 {

namespace detail {
class PasteAnswer;
struct Selections;
}  // namespace detail

// Pastes through the X selections. The selections are served on a thread of
// their own, over a connection of their own (SelectionServer): no program's
// clipboard read, this program's own included (Qt's reads wait), ever waits
// on the UI thread. A paste copies what the selections held
// (SelectionSnapshot), offers the text, presses the shortcut the focused
// program understands (paste_keys.h), and puts the old content back once the
// text was read: served by this paster from then on, for as long as it owns
// the selections.
class X11ClipboardPaster final : public ClipboardPaster {
public:
    // Null without an X display, or where the display lacks XTest.
    static std::unique_ptr<X11ClipboardPaster> open();
    // Ends a paste under way (it counts as unread) and closes the connection:
    // the server gives up our selections with it.
    ~X11ClipboardPaster() override;
    X11ClipboardPaster(const X11ClipboardPaster&) = delete;
    X11ClipboardPaster& operator=(const X11ClipboardPaster&) = delete;

    // The text counts as read once a program of the focused window (the
    // same X client, or the same process) was given it in a text format;
    // a clipboard manager that reads the new clipboard does not count.
    QCoro::Task<PasteOutcome> paste(QString text, std::chrono::milliseconds deadline) override;

private:
    class Thread;
    X11ClipboardPaster(std::unique_ptr<Thread> thread, std::shared_ptr<detail::Selections> selections);

    std::unique_ptr<Thread> m_thread;
    std::shared_ptr<detail::Selections> m_selections;  // let go of on the selections' thread only
    std::vector<std::weak_ptr<detail::PasteAnswer>> m_waiting;
};

}  // namespace scriva::x11
