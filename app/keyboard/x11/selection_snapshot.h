#pragma once

#include "selection_server.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scriva::x11 {

class Connection;

// Copies what a selection holds, format by format, through the selection
// server's window, so that it can be put back after a paste (the owner gives
// up when the selection is taken, and most programs, xclip too, exit or
// forget their copy then). Also tells the server's time, the ICCCM way.
//
// Its routines hold what they use; the caller holds the snapshot.
class SelectionSnapshot {
public:
    SelectionSnapshot(std::shared_ptr<Connection> connection, SelectionServer& server);
    ~SelectionSnapshot();
    SelectionSnapshot(const SelectionSnapshot&) = delete;
    SelectionSnapshot& operator=(const SelectionSnapshot&) = delete;

    // A timestamp of the server's: from the notice of a change to our own
    // window's property. None when it did not come in time, or the
    // connection ended.
    QCoro::Task<std::optional<unsigned long>> serverTime();

    // Every format of the selection whose data can be copied, asked for
    // with time. Empty where no one owns it, or its owner hands nothing over;
    // what it serves itself where the server already owns it; none when
    // the connection ended meanwhile. An owner that does not answer in time
    // is asked nothing more.
    QCoro::Task<std::optional<std::vector<KeptFormat>>> keep(std::size_t index, unsigned long time);

private:
    enum class Waited { Ready, TimedOut, Gone };
    struct Conversion {
        Waited waited = Waited::Gone;
        std::optional<KeptFormat> format;  // none: refused, or not kept
    };

    QCoro::Task<Conversion> convert(std::size_t index, unsigned long target, unsigned long time);
    unsigned long takeProperty();
    std::string atomName(unsigned long atom);

    std::shared_ptr<Connection> m_connection;
    SelectionServer& m_server;
    int m_handler = 0;
    std::optional<unsigned long> m_serverTime;        // of the last change to the time property
    // Answers to our own requests: the selection, target and property (0: refused).
    struct Answer {
        unsigned long selection, target, property;
    };
    std::vector<Answer> m_answers;
    std::vector<unsigned long> m_freeProperties;       // ours to convert into; spoiled ones are not given back
    int m_propertiesMade = 0;
};

}  // namespace scriva::x11
