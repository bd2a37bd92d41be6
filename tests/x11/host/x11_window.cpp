/*
 * Reads and drives windows of other programs over a single X connection, which the constructor
 * opens and the destructor closes. The reading methods ask the server afresh on each call, so a
 * window may vanish between two of them; the error handler then lets the failed request pass and
 * the caller gets an empty or zero result. The methods that change something end in XSync, so the
 * server has handled their requests before they return.
 */
#include "x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace scriva::test {

namespace {

// Windows of the program under test come and go while they are being read;
// a request about a window that is gone then fails, which is no test failure.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// The other methods use m_display without checking it, so a failed open has to throw here. The
// error handler is global to the process, not tied to this connection; Xlib's default one would
// end the test program on the first failed request.
X11Session::X11Session() : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) throw std::runtime_error("cannot open the X display");
    XSetErrorHandler(ignoreErrors);
}

X11Session::~X11Session() { XCloseDisplay(m_display); }

// False makes the server create a name it does not know yet, so a lookup does not come back as
// None merely because no program has used the name.
unsigned long X11Session::atom(const char* name) { return XInternAtom(m_display, name, False); }

// Looks at direct children of the root only: a window nested inside another one, such as a window
// manager's frame, is not found by its own title.
std::vector<Window> X11Session::windowsTitled(const QString& wanted) {
    std::vector<Window> found;
    ::Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, root, &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        const QString name = title(children[i]).isEmpty() ? legacyTitle(children[i]) : title(children[i]);
        if (name == wanted && viewable(children[i])) found.push_back(children[i]);
    }
    // The server's list is null when the root has no children, and otherwise belongs to the
    // caller.
    if (children) XFree(children);
    return found;
}

QString X11Session::title(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    QString result;
    // The length counts 32-bit units, so at most 4096 bytes of title are read. A property of a
    // type other than UTF8_STRING comes back with no items and gives an empty title.
    if (XGetWindowProperty(m_display, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type,
                           &format, &items, &after, &data) == Success &&
        data) {
        result = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items));
        XFree(data);
    }
    return result;
}

QString X11Session::legacyTitle(Window window) {
    char* name = nullptr;
    QString result;
    if (XFetchName(m_display, window, &name) && name) {
        result = QString::fromLatin1(name);
        XFree(name);
    }
    return result;
}

// A window's own x and y are relative to its parent, so its corner (0, 0) is translated to the
// root instead. For a window that is gone, the zeroed values give an empty rectangle at (0, 0).
QRect X11Session::geometry(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, window, &attributes);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

bool X11Session::viewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

SizeHints X11Session::sizeHints(Window window) {
    XSizeHints hints{};
    long supplied = 0;
    SizeHints result;
    if (!XGetWMNormalHints(m_display, window, &hints, &supplied)) return result;
    // A size field means something only if its flag is set; without the flag the optional stays
    // empty rather than holding 0x0.
    if (hints.flags & PMinSize) result.minimum = QSize(hints.min_width, hints.min_height);
    if (hints.flags & PMaxSize) result.maximum = QSize(hints.max_width, hints.max_height);
    return result;
}

std::optional<MotifHints> X11Session::motifHints(Window window) {
    const Atom motif = atom("_MOTIF_WM_HINTS");
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, window, motif, 0, 5, False, motif, &type, &format, &items, &after, &data) !=
            Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<MotifHints> result;
    // Xlib hands over format 32 items as an array of long, 8 bytes each on 64-bit Linux, so
    // reading them as 32-bit integers would give wrong values. Fewer than three items cannot fill
    // MotifHints.
    if (format == 32 && items >= 3) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        result = MotifHints{values[0], values[1], values[2]};
    }
    XFree(data);
    return result;
}

// XQueryTree lists children bottom first, so back() of the result is the topmost viewable window.
std::vector<Window> X11Session::stackingOrder() {
    std::vector<Window> order;
    ::Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, root, &root, &parent, &children, &count)) return order;
    for (unsigned int i = 0; i < count; ++i) {
        if (viewable(children[i])) order.push_back(children[i]);
    }
    if (children) XFree(children);
    return order;
}

// The result need not be a window: X also reports None (0) or PointerRoot (1) here.
Window X11Session::focusedWindow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

void X11Session::focusNothing() {
    XSetInputFocus(m_display, None, RevertToNone, CurrentTime);
    XSync(m_display, False);
}

Window X11Session::createFocusedWindow(const QRect& geometry) {
    const ::Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), geometry.x(), geometry.y(),
                                                static_cast<unsigned>(geometry.width()),
                                                static_cast<unsigned>(geometry.height()), 0, 0, 0);
    // Selected before mapping, or the MapNotify awaited below could be missed and the loop would
    // block. The focus can be set only after that event, because X refuses it to a window that is
    // not viewable.
    XSelectInput(m_display, window, StructureNotifyMask);
    XMapRaised(m_display, window);
    for (XEvent event{}; event.type != MapNotify;) XWindowEvent(m_display, window, StructureNotifyMask, &event);
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
    return window;
}

void X11Session::destroyWindow(Window window) {
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
}

void X11Session::movePointer(int x, int y) {
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
    XSync(m_display, False);
}

void X11Session::requestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. That client
    // decides what to do; nothing is closed by force.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

}  // namespace scriva::test
