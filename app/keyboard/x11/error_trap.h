#pragma once

struct _XDisplay;

namespace scriva::x11 {

// Catches the X errors of one connection while it lives, instead of Xlib's
// default handler, which ends the process. Windows that close at any moment
// (the focus window, a program's own) make errors a normal answer here.
//
// Errors of requests that Xlib has not read back yet are caught by whichever
// trap of the thread is in place when they are read; every call on the
// connection runs inside one, so none reaches the default handler. Errors of
// a connection without a trap go to the handler that was in place before.
// Traps nest; each thread has its own.
class ErrorTrap {
public:
    explicit ErrorTrap(_XDisplay* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether any request made since the trap was set failed; waits for the
    // server's answer to all of them.
    bool failed();

private:
    friend struct ErrorTrapAccess;

    _XDisplay* m_display;
    ErrorTrap* m_outer;
    bool m_failed = false;
};

}  // namespace scriva::x11
