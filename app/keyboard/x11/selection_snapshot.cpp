/*
 * Copies what a selection holds, format by format, so that SelectionServer can serve it again
 * after a paste, and obtains the X server's time. Requests go out in the name of the server's
 * hidden window; the event handler stores what comes back in m_serverTime and m_answers, and the
 * coroutines wait on those. A copy first asks the owner for its list of targets, then converts
 * them one after another. Conversions must not overlap, since each one clears the shared list of
 * answers.
 */
#include "selection_snapshot.h"

#include "connection.h"
#include "error_trap.h"
#include "keyboard_log.h"

#include <algorithm>
#include <chrono>

// X11 headers last: their macros (None, Bool, Status...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace scriva::x11 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a selection owner may take to answer one request while the
// clipboard is copied.
constexpr milliseconds ownerAnswerLimit(500);
// How long the server may take to report a change of our own window's
// property, which is how a timestamp is had.
constexpr milliseconds timestampLimit(2000);

constexpr const char* timeProperty = "_SCRIVA_CLIPBOARD_TIME";

}  // namespace

SelectionSnapshot::SelectionSnapshot(std::shared_ptr<Connection> connection, SelectionServer& server)
    : m_connection(std::move(connection)), m_server(server) {
    const Atom time = m_connection->atom(timeProperty);
    m_handler = m_connection->addEventHandler([this, time](const XEvent& event) {
        // This event arrives because SelectionServer selected PropertyChangeMask on its window.
        // Deletions are ignored: only a new value carries a time asked for.
        if (event.type == PropertyNotify && event.xproperty.window == m_server.window() &&
            event.xproperty.atom == time && event.xproperty.state == PropertyNewValue) {
            m_serverTime = event.xproperty.time;
        } else if (event.type == SelectionNotify && event.xselection.requestor == m_server.window()) {
            m_answers.push_back({event.xselection.selection, event.xselection.target, event.xselection.property});
        }
    });
}

// The handler captures this, so it must not outlive the object.
SelectionSnapshot::~SelectionSnapshot() { m_connection->removeEventHandler(m_handler); }

// Appends zero bytes to a property of our own window: the content stays as it is, but the server
// still reports a change, stamped with its own time. Gives nothing if no report comes within the
// limit.
QCoro::Task<std::optional<unsigned long>> SelectionSnapshot::serverTime() {
    {
        ErrorTrap trap(m_connection->display());
        // Forgets the time of an earlier call, which would end the wait below at once.
        m_serverTime.reset();
        XChangeProperty(m_connection->display(), m_server.window(), m_connection->atom(timeProperty), XA_INTEGER, 8,
                        PropModeAppend, nullptr, 0);
        XFlush(m_connection->display());
    }
    if (!co_await m_connection->waitUntil([this] { return m_serverTime.has_value(); }, Clock::now() + timestampLimit)) {
        co_return std::nullopt;
    }
    co_return m_serverTime;
}

// Reuses a property whose conversion is over before making a new name, because the server does not
// free atoms while it runs. Conversions that all get answered share the name ending in 0; after
// one that times out, the next uses the name ending in 1.
unsigned long SelectionSnapshot::takeProperty() {
    if (!m_freeProperties.empty()) {
        const Atom property = m_freeProperties.back();
        m_freeProperties.pop_back();
        return property;
    }
    return m_connection->atom("_SCRIVA_CLIPBOARD_COPY_" + std::to_string(m_propertiesMade++));
}

// Gives "?" for None or an atom without a name. An unknown atom raises an X error, so callers hold
// an ErrorTrap.
std::string SelectionSnapshot::atomName(unsigned long atom) {
    char* name = atom != None ? XGetAtomName(m_connection->display(), atom) : nullptr;
    std::string result = name ? name : "?";
    if (name) XFree(name);
    return result;
}

// Asks the owner for one format and waits for its answer. Ready without a format means that the
// owner refused, the property could not be read, or the data comes in parts; only TimedOut and
// Gone mean that no answer came.
QCoro::Task<SelectionSnapshot::Conversion> SelectionSnapshot::convert(std::size_t index, unsigned long target,
                                                                      unsigned long time) {
    Display* display = m_connection->display();
    const Atom selection = m_server.selection(index);
    Atom property = None;
    {
        ErrorTrap trap(display);
        // Late answers to earlier requests are read in first, so that the clearing drops them too.
        m_connection->readEvents();
        m_answers.clear();
        property = takeProperty();
        XConvertSelection(display, selection, target, property, m_server.window(), time);
        XFlush(display);
    }
    const auto answered = [=](const Answer& answer) {
        // A refusal names no property, so it can be matched by selection and target alone.
        return answer.selection == selection && answer.target == target &&
               (answer.property == property || answer.property == None);
    };
    const bool ready = co_await m_connection->waitUntil(
        [&] { return std::any_of(m_answers.begin(), m_answers.end(), answered); }, Clock::now() + ownerAnswerLimit);
    // A property whose answer may still come is not used again.
    if (!ready) co_return Conversion{m_connection->ended() ? Waited::Gone : Waited::TimedOut, std::nullopt};
    ErrorTrap trap(display);
    const Answer answer = *std::find_if(m_answers.begin(), m_answers.end(), answered);
    Conversion conversion{Waited::Ready, std::nullopt};
    if (answer.property != None) {
        if (auto data = readProperty(display, m_server.window(), property, 0, true)) {
            conversion.format = KeptFormat{target, std::move(*data)};
        }
    }
    if (conversion.format && conversion.format->data.type == m_connection->atom("INCR")) {
        // Data that comes in parts (INCR) is not kept: a large image, say.
        // The owner waits for the property's deletion to send the first part,
        // so the property is not used again.
        qCInfo(lcKeyboard).noquote() << "A clipboard format comes in parts and is not kept:"
                                     << QString::fromStdString(atomName(target));
        conversion.format.reset();
    } else {
        // The answer is in, even if it was a refusal, so nothing more will be written to this
        // property.
        m_freeProperties.push_back(property);
    }
    m_connection->readEvents();
    co_return conversion;
}

// Nothing is returned only when the connection ended. An empty list is a valid result: putBack
// then lets the selection go. After a timeout the list holds the formats copied until then.
QCoro::Task<std::optional<std::vector<KeptFormat>>> SelectionSnapshot::keep(std::size_t index, unsigned long time) {
    Display* display = m_connection->display();
    {
        ErrorTrap trap(display);
        const Window owner = XGetSelectionOwner(display, m_server.selection(index));
        m_connection->readEvents();
        if (owner == None) co_return std::vector<KeptFormat>{};
        // Ours already: what was kept at the last paste.
        if (owner == m_server.window()) {
            // While our window offers a paste's text there are no kept formats, and the requests
            // below go to our own window, which answers like any other owner.
            if (auto kept = m_server.keptFormats(index)) co_return std::move(*kept);
        }
    }
    const Conversion listed = co_await convert(index, m_connection->atom("TARGETS"), time);
    if (listed.waited == Waited::Gone) co_return std::nullopt;

    // Targets that ask the owner to act rather than hand data over.
    const std::vector<Atom> uncopied = {
        m_connection->atom("TARGETS"), m_connection->atom("MULTIPLE"),       m_connection->atom("TIMESTAMP"),
        m_connection->atom("DELETE"),  m_connection->atom("SAVE_TARGETS"),   m_connection->atom("INSERT_SELECTION"),
        m_connection->atom("INSERT_PROPERTY")};
    std::vector<Atom> wanted;
    {
        ErrorTrap trap(display);
        std::vector<unsigned long> offered;
        if (listed.format && listed.format->data.format == 32) {
            offered = listed.format->data.longs();
        } else if (listed.waited == Waited::Ready) {
            // An owner that lists nothing may still hand text over.
            offered = {m_connection->atom("UTF8_STRING"), XA_STRING};
        }
        for (const Atom target : offered) {
            // Owners may list a target twice; the first one counts, and the owner's order is kept.
            // The name is looked up last, as it may cost a round trip.
            if (target == None || std::find(wanted.begin(), wanted.end(), target) != wanted.end() ||
                std::find(uncopied.begin(), uncopied.end(), target) != uncopied.end() ||
                atomName(target).starts_with("INSERT_")) {
                continue;
            }
            wanted.push_back(target);
        }
        if (listed.waited == Waited::TimedOut) {
            qCWarning(lcKeyboard) << "The owner of" << selectionNames[index] << "did not list its formats within"
                                  << ownerAnswerLimit.count() << "ms; nothing of it is kept.";
        }
    }

    std::vector<KeptFormat> kept;
    std::size_t bytes = 0;
    for (const Atom target : wanted) {
        Conversion conversion = co_await convert(index, target, time);
        if (conversion.waited == Waited::Gone) co_return std::nullopt;
        if (conversion.waited == Waited::TimedOut) {
            qCWarning(lcKeyboard) << "The owner of" << selectionNames[index] << "did not answer within"
                                  << ownerAnswerLimit.count() << "ms;" << kept.size() << "of" << wanted.size()
                                  << "formats are kept.";
            // An owner that missed one answer is not asked again: with 20 formats left, waiting
            // 500 ms for each would hold the paste for 10 seconds.
            break;
        }
        // A format refused or sent in parts is left out, and the rest are still copied.
        if (conversion.format) {
            bytes += conversion.format->data.data.size();
            kept.push_back(std::move(*conversion.format));
        }
    }
    qCDebug(lcKeyboard) << "Kept" << kept.size() << "formats of" << selectionNames[index] << "(" << bytes
                        << "bytes).";
    co_return kept;
}

}  // namespace scriva::x11
