#include "error_trap.h"

#include <mutex>

#include <X11/Xlib.h>

namespace scriva::x11 {

namespace {

// The innermost trap of each thread: each connection is used by one thread
// only, and Xlib calls the handler on the thread that reads the error.
thread_local ErrorTrap* innermost = nullptr;

// Xlib's handler is one per process: ours is in place while any thread has a
// trap, and hands the errors of connections without one to the handler that
// was in place before.
std::mutex handlerLock;
int trapsAlive = 0;
XErrorHandler handlerBefore = nullptr;

}  // namespace

struct ErrorTrapAccess {
    static int handle(Display* display, XErrorEvent* event) {
        for (ErrorTrap* trap = innermost; trap; trap = trap->m_outer) {
            if (trap->m_display == display) {
                trap->m_failed = true;
                return 0;
            }
        }
        return handlerBefore ? handlerBefore(display, event) : 0;
    }
};

ErrorTrap::ErrorTrap(_XDisplay* display) : m_display(display), m_outer(innermost) {
    {
        const std::lock_guard lock(handlerLock);
        if (trapsAlive++ == 0) handlerBefore = XSetErrorHandler(&ErrorTrapAccess::handle);
    }
    innermost = this;
}

ErrorTrap::~ErrorTrap() {
    innermost = m_outer;
    const std::lock_guard lock(handlerLock);
    if (--trapsAlive == 0) XSetErrorHandler(handlerBefore);
}

bool ErrorTrap::failed() {
    XSync(m_display, False);
    return m_failed;
}

}  // namespace scriva::x11
