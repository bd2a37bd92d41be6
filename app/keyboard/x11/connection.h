#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace scriva::x11 {

// One connection to the X server, for the thread that made it: the display,
// its atoms (interned once), and an event pump that reads every event as it
// comes, while the program is idle too, so that the server never holds a
// backlog for us. The keyboard has one for the typist, the landing check and
// the paste shortcut; the selection server has its own on its own thread.
//
// Every call on it runs inside an ErrorTrap (error_trap.h).
class Connection : public QObject {
    Q_OBJECT
public:
    using EventHandler = std::function<void(const _XEvent&)>;

    // Null without an X display.
    static std::shared_ptr<Connection> open();
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    _XDisplay* display() const { return m_display; }
    unsigned long root() const { return m_root; }
    // The atom of name, made where the server has none yet.
    unsigned long atom(const std::string& name);

    // Every event read from the connection goes to every handler, in the
    // order they were added. Handlers must not add or remove handlers.
    int addEventHandler(EventHandler handler);
    void removeEventHandler(int id);

    // Hands every event the connection holds now to the handlers. The pump
    // calls it when the server sends something, and before the thread's
    // event loop sleeps (round trips read events into Xlib's queue without
    // waking the socket); callers that need events read now call it too.
    void readEvents();
    // How many events Xlib has read from the server and not handed out.
    int eventsWaiting() const;

    // Waits, reading events, until done() holds or the deadline passes;
    // false at the deadline, or when the connection ends meanwhile. The
    // caller holds the connection while it waits.
    QCoro::Task<bool> waitUntil(std::function<bool()> done, std::chrono::steady_clock::time_point deadline);

    // Ends every wait at once, and those to come: the connection's owner
    // is letting it go.
    void end();
    bool ended() const { return m_ended; }

signals:
    // Events were handed out.
    void eventsRead();

private:
    explicit Connection(_XDisplay* display);

    _XDisplay* m_display;
    unsigned long m_root;
    std::unordered_map<std::string, unsigned long> m_atoms;
    std::vector<std::pair<int, EventHandler>> m_handlers;
    int m_nextHandler = 1;
    bool m_ended = false;
    QSocketNotifier m_notifier;
    QMetaObject::Connection m_beforeSleep;
};

}  // namespace scriva::x11
