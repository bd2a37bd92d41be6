#include "error_trap.h"

#include <X11/Xlib.h>

namespace scriva::x11 {

namespace {

// The innermost trap. Xlib's handler is one per process; the typist uses its
// connection from the thread that runs the event loop only.
ErrorTrap* innermost = nullptr;

}  // namespace

struct ErrorTrapAccess {
    static int handle(Display* display, XErrorEvent* event) {
        ErrorTrap* outermost = nullptr;
        for (ErrorTrap* trap = innermost; trap; trap = trap->m_outer) {
            if (trap->m_display == display) {
                trap->m_failed = true;
                return 0;
            }
            outermost = trap;
        }
        // Another connection's error: the handler from before the traps decides.
        const auto previous = outermost ? reinterpret_cast<XErrorHandler>(outermost->m_previousHandler) : nullptr;
        return previous ? previous(display, event) : 0;
    }
};

ErrorTrap::ErrorTrap(_XDisplay* display) : m_display(display), m_outer(innermost) {
    innermost = this;
    m_previousHandler = reinterpret_cast<void (*)()>(XSetErrorHandler(&ErrorTrapAccess::handle));
}

ErrorTrap::~ErrorTrap() {
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previousHandler));
    innermost = m_outer;
}

bool ErrorTrap::failed() {
    XSync(m_display, False);
    return m_failed;
}

}  // namespace scriva::x11
