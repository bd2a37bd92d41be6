#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace scriva::x11 {

class Connection;

// Tells when every program that was sent our keys has read them, so that the
// keyboard map may change: receiving programs translate a key with the map
// they hold when they handle it, not with the map it was pressed with.
//
// The readers are the focus window's program and the XIM input-method
// servers that programs forward their keys to. A program whose window
// answers _NET_WM_PING (Qt, GTK, Chromium) has caught up when it answers a
// ping sent after the last key: it handles the ping in order with the keys
// before it. Another has when all its threads are seen asleep, waiting for
// input, after the server has sent it the last key (round trips after the key
// tell that), and again after one more round trip. Input-method servers are
// looked at after the programs that forward keys to them. A program that
// does neither (stopped, or always busy) holds a waiting text at most ten
// seconds; anything else waits as long as it takes.
class ReaderBarrier {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReaderBarrier(std::shared_ptr<Connection> connection);
    ~ReaderBarrier();
    ReaderBarrier(const ReaderBarrier&) = delete;
    ReaderBarrier& operator=(const ReaderBarrier&) = delete;

    // A text begins: the input-method servers of the moment will forward its keys.
    void textBegins();
    // The map changed: who read keys before it tells nothing any more.
    void mapChanged() { m_readers.clear(); }
    // A key or a map change went out; the focus program (0: unknown) and its
    // window that answers pings (0: none) will read it.
    void noteSent(long focusProcess, unsigned long focusPingWindow);
    // Whether every reader has caught up with what was sent. textWaits: a
    // text waits for the answer, so a reader that never catches up is given
    // up on after a while.
    bool caughtUp(bool textWaits);
    // Nothing sent is left to be read: the map was put back.
    void forget() { m_lastSentAt = {}; }
    // How long since the last thing sent; zero when nothing is unread.
    Clock::duration sinceLastSent() const;

private:
    struct Reader {
        bool inputMethod = false;      // an XIM server: it reads what the other readers forward
        unsigned long pingWindow = 0;  // its top-level window that answers _NET_WM_PING; 0: none
        unsigned long pingSent = 0;    // the ping sent since the last key; 0: none yet
        bool caughtUp = false;         // since the last key
        Clock::time_point lookedAt{};
    };

    bool readerCaughtUp(long pid, Reader& reader, Clock::time_point now, bool textWaits);
    void sendPing(Reader& reader);
    std::vector<long> inputMethodServers();

    std::shared_ptr<Connection> m_connection;
    int m_handler = 0;
    std::unordered_map<long, Reader> m_readers;  // programs sent keys since the map was written
    std::vector<long> m_inputMethodServers;      // looked up when a text begins
    Clock::time_point m_lastSentAt{};            // of the last key or map change
    // Readers count as asleep only when seen so after this: the server has
    // sent them every key by then (and, for the input-method servers, every
    // key that the other readers forwarded).
    std::optional<Clock::time_point> m_deliveredAt;
    std::optional<Clock::time_point> m_forwardedAt;
    unsigned long m_lastPing = 0;
};

}  // namespace scriva::x11
