#pragma once

#include "client_id.h"
#include "window_property.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

union _XEvent;

namespace scriva::x11 {

class Connection;

// The selections a paste uses: CLIPBOARD, and PRIMARY for programs that
// paste from it (xterm).
enum SelectionIndex : std::size_t { clipboardIndex = 0, primaryIndex = 1 };
inline constexpr const char* selectionNames[] = {"CLIPBOARD", "PRIMARY"};

// One format of a selection's content, as it was copied.
struct KeptFormat {
    unsigned long target = 0;
    Property data;
};

// Owns selections through a hidden window of its own (never mapped) and
// answers the programs that read them: the paste's text in the text formats
// (offered only when asked for, so that the read can be seen), or what the
// selection held before the paste, format by format, once it is put back.
// So after a paste it keeps serving the user's clipboard for as long as it
// owns it: until someone copies something new, or the server goes.
class SelectionServer {
public:
    explicit SelectionServer(std::shared_ptr<Connection> connection);
    ~SelectionServer();
    Q_DISABLE_COPY_MOVE(SelectionServer)

    unsigned long window() const { return m_window; }
    unsigned long selection(std::size_t index) const { return m_selections[index]; }

    // The formats it serves on the selection from before a paste; none where
    // it does not own the selection, or offers a text there.
    std::optional<std::vector<KeptFormat>> keptFormats(std::size_t index) const;

    // Offers text on the selections, owned from time on; false where one of
    // them could not be taken. The text counts as read once the program of
    // reader (the same X client, or the same process) was given it in a text
    // format; a clipboard manager that reads the new clipboard does not count.
    bool offerText(const std::vector<std::size_t>& used, unsigned long time, const QString& text, ClientId reader);
    bool textRead() const { return m_read; }
    // Whether the selection still offers the text (nobody took it meanwhile).
    bool offersText(std::size_t index) const;
    // Puts back what the selection held, if it still holds the paste's text:
    // the kept formats are served from now on, or the selection is let go
    // where it held nothing.
    void putBack(std::size_t index, std::vector<KeptFormat> kept);
    // The paste has ended: its text is kept no longer than it is offered.
    void endPaste();

private:
    // What the window offers on a selection it owns.
    struct Offer {
        unsigned long since = 0;  // when it was taken
        bool pasteText = false;   // the paste's text; else the formats kept from before
        std::vector<KeptFormat> formats;
    };

    void handle(const ::_XEvent& event);
    // Answers a SelectionRequest.
    void serve(const ::_XEvent& event);
    bool answer(const Offer& offer, unsigned long requestor, unsigned long target, unsigned long property,
                bool& textGiven);
    bool answerMultiple(const Offer& offer, unsigned long requestor, unsigned long property, bool& textGiven);
    void write(unsigned long requestor, unsigned long property, unsigned long type, int format, const void* data,
               unsigned long items);
    bool fromReader(unsigned long requestor);
    int indexOf(unsigned long selection) const;

    std::shared_ptr<Connection> m_connection;
    int m_handler = 0;
    unsigned long m_window = 0;
    std::size_t m_maxPropertyBytes = 0;
    std::array<unsigned long, 2> m_selections{};
    std::array<std::optional<Offer>, 2> m_offers;

    QByteArray m_utf8;
    std::optional<QByteArray> m_latin1;  // none where the text is not all Latin-1
    ClientId m_reader;
    bool m_read = false;
};

}  // namespace scriva::x11
