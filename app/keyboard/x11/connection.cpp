/*
 * Opens a display connection and moves its events from Xlib's queue to the registered handlers.
 * The socket notifier and the event dispatcher's hook both lead to readEvents(), which runs the
 * handlers first and then emits eventsRead(). Coroutines in waitUntil() sleep on that signal and
 * test their condition again at each one, so they see what the handlers changed.
 */
#include "connection.h"

#include "error_trap.h"

#include <QAbstractEventDispatcher>
#include <QCoro/QCoroSignal>
#include <QThread>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/Xlib.h>

namespace scriva::x11 {

std::shared_ptr<Connection> Connection::open() {
    // The selection server uses Xlib on a thread of its own. Xlib 1.8 locks
    // by itself, and Qt's X11 platform asks for it before its first call; a
    // program without a window asks here, before its first connection.
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::shared_ptr<Connection>(new Connection(display));
}

Connection::Connection(_XDisplay* display)
    : m_display(display), m_root(DefaultRootWindow(display)), m_notifier(ConnectionNumber(display), QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &Connection::readEvents);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
        m_beforeSleep = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // QueuedAlready counts only what Xlib has in memory and never touches the socket, so
            // this check stays cheap before each sleep.
            if (XEventsQueued(m_display, QueuedAlready) > 0) readEvents();
        });
    }
}

Connection::~Connection() {
    disconnect(m_beforeSleep);
    // The notifier is a member and outlives this body, so it must stop watching the socket before
    // XCloseDisplay closes it.
    m_notifier.setEnabled(false);
    ErrorTrap trap(m_display);
    XCloseDisplay(m_display);
}

unsigned long Connection::atom(const std::string& name) {
    const auto found = m_atoms.find(name);
    if (found != m_atoms.end()) return found->second;
    ErrorTrap trap(m_display);
    const Atom made = XInternAtom(m_display, name.c_str(), False);
    // A failed request is not remembered, so the next call for the same name asks the server
    // again.
    if (made != None) m_atoms.emplace(name, made);
    return made;
}

int Connection::addEventHandler(EventHandler handler) {
    m_handlers.emplace_back(m_nextHandler, std::move(handler));
    return m_nextHandler++;
}

void Connection::removeEventHandler(int id) {
    std::erase_if(m_handlers, [id](const auto& each) { return each.first == id; });
}

void Connection::readEvents() {
    ErrorTrap trap(m_display);
    bool any = false;
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        for (const auto& [id, handler] : m_handlers) handler(event);
        any = true;
    }
    if (any) emit eventsRead();
}

void Connection::end() {
    m_ended = true;
    // No event was read here: the signal wakes the sleeping waits, which then find m_ended set and
    // return false.
    emit eventsRead();
}

int Connection::eventsWaiting() const { return XEventsQueued(m_display, QueuedAlready); }

QCoro::Task<bool> Connection::waitUntil(std::function<bool()> done, std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (m_ended) co_return false;
        readEvents();
        if (done()) co_return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The remainder is cut to whole milliseconds: with 0.4 ms left it is 0 and the wait ends.
        // done() was tested just before, so even a deadline already past gets one look.
        if (left <= std::chrono::milliseconds(0)) co_return false;
        // Signal or timeout makes no difference here, as the loop reads and tests again either
        // way.
        co_await qCoro(this, &Connection::eventsRead, left);
    }
}

}  // namespace scriva::x11
