#include "selection_server.h"

#include "connection.h"
#include "error_trap.h"
#include "keyboard_log.h"

#include <algorithm>

// X11 headers last: their macros (None, Bool, Status...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace scriva::x11 {

SelectionServer::SelectionServer(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    // Never mapped: it only owns selections and receives their answers.
    m_window = XCreateSimpleWindow(display, m_connection->root(), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, m_window, PropertyChangeMask);
    m_selections = {m_connection->atom("CLIPBOARD"), XA_PRIMARY};
    // In bytes, less room for the request's own fields: larger data would
    // have to come in parts (INCR), which is not offered.
    const long maxRequest =
        XExtendedMaxRequestSize(display) > 0 ? XExtendedMaxRequestSize(display) : XMaxRequestSize(display);
    m_maxPropertyBytes = static_cast<std::size_t>(maxRequest) * 4 - 64;
    m_handler = m_connection->addEventHandler([this](const XEvent& event) { handle(event); });
}

SelectionServer::~SelectionServer() {
    m_connection->removeEventHandler(m_handler);
    ErrorTrap trap(m_connection->display());
    // The server gives up the window's selections with it.
    XDestroyWindow(m_connection->display(), m_window);
    XFlush(m_connection->display());
}

int SelectionServer::indexOf(unsigned long selection) const {
    for (std::size_t i = 0; i < m_selections.size(); ++i) {
        if (m_selections[i] == selection) return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::vector<KeptFormat>> SelectionServer::keptFormats(std::size_t index) const {
    const auto& offer = m_offers[index];
    if (!offer || offer->pasteText) return std::nullopt;
    return offer->formats;
}

bool SelectionServer::offersText(std::size_t index) const { return m_offers[index] && m_offers[index]->pasteText; }

void SelectionServer::handle(const XEvent& event) {
    if (event.type == SelectionRequest && event.xselectionrequest.owner == m_window) {
        serve(event);
    } else if (event.type == SelectionClear && event.xselectionclear.window == m_window) {
        // Someone else took it. A notice older than our taking it again is stale.
        const int index = indexOf(event.xselectionclear.selection);
        if (index < 0) return;
        auto& offer = m_offers[static_cast<std::size_t>(index)];
        if (offer && event.xselectionclear.time >= offer->since) offer.reset();
    }
}

void SelectionServer::serve(const XEvent& event) {
    const XSelectionRequestEvent& request = event.xselectionrequest;
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = None;  // refused, unless answered below
    reply.xselection.time = request.time;

    const int index = indexOf(request.selection);
    const Offer* offer = index >= 0 && m_offers[static_cast<std::size_t>(index)]
                             ? &*m_offers[static_cast<std::size_t>(index)]
                             : nullptr;
    bool textGiven = false;
    // A request made before we took the selection was meant for its owner then.
    if (offer && (request.time == CurrentTime || request.time >= offer->since)) {
        if (request.target == m_connection->atom("MULTIPLE")) {
            if (request.property != None && answerMultiple(*offer, request.requestor, request.property, textGiven)) {
                reply.xselection.property = request.property;
            }
        } else {
            // Clients from before ICCCM name no property: the target serves as one.
            const Atom property = request.property != None ? request.property : request.target;
            if (answer(*offer, request.requestor, request.target, property, textGiven)) {
                reply.xselection.property = property;
            }
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
    if (textGiven && offer->pasteText && !m_read && fromReader(request.requestor)) m_read = true;
}

bool SelectionServer::answer(const Offer& offer, unsigned long requestor, unsigned long target,
                             unsigned long property, bool& textGiven) {
    if (property == None) return false;
    const Atom targets = m_connection->atom("TARGETS"), timestamp = m_connection->atom("TIMESTAMP"),
               multiple = m_connection->atom("MULTIPLE"), utf8String = m_connection->atom("UTF8_STRING"),
               text = m_connection->atom("TEXT"), textPlainUtf8 = m_connection->atom("text/plain;charset=utf-8");
    if (target == targets) {
        std::vector<long> list{static_cast<long>(targets), static_cast<long>(timestamp), static_cast<long>(multiple)};
        if (offer.pasteText) {
            list.insert(list.end(),
                        {static_cast<long>(utf8String), static_cast<long>(textPlainUtf8), static_cast<long>(text)});
            if (m_latin1) list.push_back(static_cast<long>(XA_STRING));
        } else {
            for (const KeptFormat& format : offer.formats) list.push_back(static_cast<long>(format.target));
        }
        write(requestor, property, XA_ATOM, 32, list.data(), list.size());
        return true;
    }
    if (target == timestamp) {
        const long since = static_cast<long>(offer.since);
        write(requestor, property, XA_INTEGER, 32, &since, 1);
        return true;
    }
    if (offer.pasteText) {
        // TEXT lets the owner choose: STRING where it can hold the text.
        const bool asLatin1 = target == XA_STRING || (target == text && m_latin1);
        if (asLatin1 && !m_latin1) return false;
        if (!asLatin1 && target != utf8String && target != textPlainUtf8 && target != text) return false;
        const QByteArray& bytes = asLatin1 ? *m_latin1 : m_utf8;
        if (static_cast<std::size_t>(bytes.size()) > m_maxPropertyBytes) {
            qCWarning(lcKeyboard) << "A text of" << bytes.size() << "bytes is too large for the clipboard here.";
            return false;
        }
        const Atom type = asLatin1 ? XA_STRING : target == textPlainUtf8 ? textPlainUtf8 : utf8String;
        write(requestor, property, type, 8, bytes.constData(), static_cast<unsigned long>(bytes.size()));
        textGiven = true;
        return true;
    }
    const auto found = std::find_if(offer.formats.begin(), offer.formats.end(),
                                    [&](const KeptFormat& format) { return format.target == target; });
    // Sent in one piece or not at all: larger data would have to come in parts (INCR).
    if (found == offer.formats.end() || found->data.data.size() > m_maxPropertyBytes) return false;
    write(requestor, property, found->data.type, found->data.format, found->data.data.data(), found->data.items);
    return true;
}

bool SelectionServer::answerMultiple(const Offer& offer, unsigned long requestor, unsigned long property,
                                     bool& textGiven) {
    // The requestor's property lists (target, property) pairs; a pair that
    // cannot be served gets None for its target.
    const Atom atomPair = m_connection->atom("ATOM_PAIR");
    std::optional<Property> pairs = readProperty(m_connection->display(), requestor, property);
    if (!pairs || pairs->type != atomPair || pairs->format != 32 || pairs->items % 2 != 0) return false;
    auto* items = reinterpret_cast<long*>(pairs->data.data());
    for (unsigned long i = 0; i + 1 < pairs->items; i += 2) {
        const Atom target = static_cast<Atom>(items[i]);
        const Atom pairProperty = static_cast<Atom>(items[i + 1]);
        if (target == m_connection->atom("MULTIPLE") || !answer(offer, requestor, target, pairProperty, textGiven)) {
            items[i] = None;
        }
    }
    write(requestor, property, atomPair, 32, items, pairs->items);
    return true;
}

void SelectionServer::write(unsigned long requestor, unsigned long property, unsigned long type, int format,
                            const void* data, unsigned long items) {
    XChangeProperty(m_connection->display(), requestor, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), static_cast<int>(items));
}

bool SelectionServer::fromReader(unsigned long requestor) {
    // Where the focused window's process cannot be told (a remote program,
    // no X-Resource), any reader counts.
    if (m_reader.pid <= 0) return true;
    const ClientId id = clientOf(m_connection->display(), requestor);
    return id.pid == m_reader.pid || (id.base != 0 && id.base == m_reader.base);
}

bool SelectionServer::offerText(const std::vector<std::size_t>& used, unsigned long time, const QString& text,
                                ClientId reader) {
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    m_connection->readEvents();  // notices of earlier losses first
    m_utf8 = text.toUtf8();
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    if (latin1) m_latin1 = text.toLatin1();
    m_reader = reader;
    m_read = false;
    for (const std::size_t index : used) {
        XSetSelectionOwner(display, m_selections[index], m_window, time);
        const bool owned = XGetSelectionOwner(display, m_selections[index]) == m_window;
        if (owned) m_offers[index] = Offer{time, true, {}};
        m_connection->readEvents();
        if (!owned) {
            qCWarning(lcKeyboard) << "Could not take" << selectionNames[index] << "for a paste.";
            return false;
        }
    }
    return true;
}

void SelectionServer::putBack(std::size_t index, std::vector<KeptFormat> kept) {
    auto& offer = m_offers[index];
    if (!offer || !offer->pasteText) return;  // someone copied meanwhile
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    if (XGetSelectionOwner(display, m_selections[index]) != m_window) {
        offer.reset();
    } else if (kept.empty()) {
        // With the time it was taken at: should someone take it now, this changes nothing.
        XSetSelectionOwner(display, m_selections[index], None, offer->since);
        offer.reset();
    } else {
        offer->pasteText = false;
        offer->formats = std::move(kept);
    }
    // Done once the paste ends, for every other program: the server has handled the release.
    XSync(display, False);
    m_connection->readEvents();
}

void SelectionServer::endPaste() {
    m_read = false;
    m_reader = {};
    m_utf8.clear();
    m_latin1.reset();
}

}  // namespace scriva::x11
