#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace scriva {

// How a paste through the clipboard ended.
enum class PasteOutcome {
    Read,      // the focused window read the text
    Deadline,  // nobody read it within the deadline; it counts as pasted
    Failed,    // the clipboard could not be taken: nothing was sent, the text is not in
};

// Puts texts into the focused window through the clipboard, for programs that
// ignore synthesised Unicode key events (remote desktops, virtual machines,
// some consoles). One per keyboard output; one paste at a time.
class ClipboardPaster {
public:
    virtual ~ClipboardPaster() = default;

    // Keeps a copy of every format of the clipboard that can be copied, puts
    // text on the clipboard (offered only when asked for, so that the focused
    // window's read can be seen), presses the paste shortcut that the focused
    // window understands, as keys of the current layout, and completes once
    // that window has read the text or the deadline has passed. Then puts the
    // kept clipboard back, but only while the clipboard still holds this
    // text: what the user copied meanwhile stays. The caller has checked
    // that keys sent now would land.
    virtual QCoro::Task<PasteOutcome> paste(QString text, std::chrono::milliseconds deadline) = 0;
};

// How long a paste waits for the focused window to read the text.
constexpr std::chrono::milliseconds kPasteReadDeadline{2000};

}  // namespace scriva
