#include "reader_barrier.h"

#include "client_id.h"
#include "connection.h"
#include "error_trap.h"
#include "keyboard_log.h"
#include "process_probe.h"
#include "window_property.h"

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace scriva::x11 {

namespace {

// How often a reader that answers no ping is looked at.
constexpr std::chrono::milliseconds lookAtReadersEvery(2);
// A reader that is stopped, or never seen caught up, holds a text at most this long.
constexpr std::chrono::seconds readerLimit(10);

}  // namespace

ReaderBarrier::ReaderBarrier(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {
    Display* display = m_connection->display();
    const Atom protocols = m_connection->atom("WM_PROTOCOLS");
    m_handler = m_connection->addEventHandler([this, protocols](const XEvent& event) {
        if (event.type != ClientMessage || event.xclient.message_type != protocols ||
            event.xclient.window != m_connection->root()) {
            return;
        }
        // A program's answer to a ping: it has handled every key sent before it.
        const auto answered = static_cast<unsigned long>(event.xclient.data.l[1]);
        for (auto& [pid, reader] : m_readers) {
            if (reader.pingSent == answered && answered != 0) reader.caughtUp = true;
        }
    });
    ErrorTrap trap(display);
    // Programs answer a ping by sending it to the root window, to those who
    // listen there: GTK to its substructure, Qt to its structure.
    XSelectInput(display, m_connection->root(), StructureNotifyMask | SubstructureNotifyMask);
}

ReaderBarrier::~ReaderBarrier() { m_connection->removeEventHandler(m_handler); }

void ReaderBarrier::textBegins() { m_inputMethodServers = inputMethodServers(); }

ReaderBarrier::Clock::duration ReaderBarrier::sinceLastSent() const {
    return m_lastSentAt == Clock::time_point{} ? Clock::duration::zero() : Clock::now() - m_lastSentAt;
}

void ReaderBarrier::noteSent(long focusProcess, unsigned long focusPingWindow) {
    // Everyone who may read what was just sent has to catch up before the
    // map changes again; what was seen before tells nothing.
    m_lastSentAt = Clock::now();
    m_deliveredAt.reset();
    m_forwardedAt.reset();
    for (auto& [pid, reader] : m_readers) {
        reader.caughtUp = false;
        reader.pingSent = 0;
    }
    for (long pid : m_inputMethodServers) m_readers[pid].inputMethod = true;
    if (focusProcess > 0) m_readers[focusProcess].pingWindow = focusPingWindow;
}

bool ReaderBarrier::caughtUp(bool textWaits) {
    if (m_lastSentAt == Clock::time_point{}) return true;
    const auto now = Clock::now();
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    m_connection->readEvents();
    // Two round trips after the last key: the server has handled our keys by
    // the first answer, and by the second it has gone through the loop that
    // writes every program's events out.
    if (!m_deliveredAt) {
        XSync(display, False);
        XSync(display, False);
        m_deliveredAt = Clock::now();
    }
    bool all = true;
    for (auto& [pid, reader] : m_readers) {
        if (!reader.inputMethod) all = readerCaughtUp(pid, reader, now, textWaits) && all;
    }
    if (!all) return false;
    // What the programs forwarded to an input-method server has reached it
    // by the next two.
    if (!m_forwardedAt) {
        XSync(display, False);
        XSync(display, False);
        m_forwardedAt = Clock::now();
    }
    for (auto& [pid, reader] : m_readers) {
        if (reader.inputMethod) all = readerCaughtUp(pid, reader, now, textWaits) && all;
    }
    return all;
}

bool ReaderBarrier::readerCaughtUp(long pid, Reader& reader, Clock::time_point now, bool textWaits) {
    if (reader.caughtUp) return true;
    // Its answer comes once it has handled every key before the ping.
    if (reader.pingWindow && !reader.pingSent) sendPing(reader);
    if (now - reader.lookedAt >= lookAtReadersEvery) {
        reader.lookedAt = Clock::now();
        const ProcessActivity activity = activityOf(pid);
        // One that answers no ping: asleep after every key reached it, it has
        // handled them all. Asleep again after one more round trip, so that
        // events the server had yet to write it (its connection full while it
        // was stopped) have not come meanwhile.
        const auto delivered = reader.inputMethod ? m_forwardedAt : m_deliveredAt;
        bool asleep = activity == ProcessActivity::Asleep && delivered && reader.lookedAt >= *delivered;
        if (asleep && !reader.pingWindow) {
            XSync(m_connection->display(), False);
            asleep = activityOf(pid) == ProcessActivity::Asleep;
        }
        reader.caughtUp = activity == ProcessActivity::Gone || (!reader.pingWindow && asleep);
    }
    // Only a text that waits is worth the risk; putting the map back can wait as long as it takes.
    if (reader.caughtUp || !textWaits || now - m_lastSentAt < readerLimit) return reader.caughtUp;
    qCWarning(lcKeyboard) << "A program that was sent keys was not seen handling them within"
                          << readerLimit.count() << "s; the keyboard map changes all the same.";
    reader.caughtUp = true;
    return true;
}

void ReaderBarrier::sendPing(Reader& reader) {
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = reader.pingWindow;
    ping.xclient.message_type = m_connection->atom("WM_PROTOCOLS");
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(m_connection->atom("_NET_WM_PING"));
    ping.xclient.data.l[1] = static_cast<long>(++m_lastPing);
    ping.xclient.data.l[2] = static_cast<long>(reader.pingWindow);
    XSendEvent(m_connection->display(), reader.pingWindow, False, NoEventMask, &ping);
    XFlush(m_connection->display());
    reader.pingSent = m_lastPing;
}

std::vector<long> ReaderBarrier::inputMethodServers() {
    // XIM servers announce themselves in the root window's XIM_SERVERS, each
    // as a selection that a window of theirs owns.
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    std::vector<long> servers;
    const Atom property = XInternAtom(display, "XIM_SERVERS", True);
    const auto selections = readProperty(display, m_connection->root(), property, XA_ATOM);
    for (const unsigned long selection : selections ? selections->longs() : std::vector<unsigned long>{}) {
        const Window owner = XGetSelectionOwner(display, selection);
        if (owner == None) continue;
        if (const long pid = clientOf(display, owner).pid; pid > 0) servers.push_back(pid);
    }
    return servers;
}

}  // namespace scriva::x11
