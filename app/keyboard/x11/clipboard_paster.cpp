#include "clipboard_paster.h"

#include "error_trap.h"
#include "keyboard_log.h"
#include "paste_shortcut.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scriva::x11::detail {

// Wakes a paste that waits for an X event. The paste holds it too, so that
// its wait still ends when the paster is gone.
class PasteWaker : public QObject {
    Q_OBJECT
signals:
    void changed();
};

}  // namespace scriva::x11::detail

#include "clipboard_paster.moc"

// X11 headers last: their macros (None, Bool, Status...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace scriva::x11 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using detail::PasteWaker;

// How long a selection owner may take to answer one request while the
// clipboard is copied. One that does not answer is asked nothing more.
constexpr milliseconds ownerAnswerLimit(500);
// How long the server may take to report a change of our own window's
// property, which is how a timestamp is had.
constexpr milliseconds timestampLimit(2000);
// How long a paste waits for the one before it.
constexpr milliseconds earlierPasteLimit(30000);

constexpr std::size_t clipboardIndex = 0;
constexpr std::size_t primaryIndex = 1;
constexpr const char* selectionNames[] = {"CLIPBOARD", "PRIMARY"};

// One format of a selection, as Xlib hands it over and takes it back: items
// of format 32 are longs, of 16 shorts.
struct Format {
    Atom target = None;
    Atom type = None;
    int format = 8;
    unsigned long items = 0;
    std::vector<unsigned char> data;
};

std::size_t itemSize(int format) {
    return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
}

// What this window offers on a selection it owns.
struct Offer {
    Time since = CurrentTime;  // when it was taken
    bool pasteText = false;    // the paste's text; else the formats kept from before
    std::vector<Format> formats;
};

// The X client and process behind a window; 0 where the server cannot tell.
struct ClientId {
    long pid = 0;
    XID base = 0;
};

enum class Waited { Ready, TimedOut, Gone };

}  // namespace

struct X11ClipboardPaster::State {
    ~State();

    void readEvents();
    void handle(XEvent& event);
    void serve(const XSelectionRequestEvent& request);
    bool answer(const Offer& offer, Window requestor, Atom target, Atom property, bool& textGiven);
    bool answerMultiple(const Offer& offer, Window requestor, Atom property, bool& textGiven);
    void write(Window requestor, Atom property, Atom type, int format, const void* data, unsigned long items);
    bool fromFocusProgram(Window requestor);
    std::optional<Format> readProperty(Window owner, Atom property, bool remove);
    ClientId clientOf(Window of);
    Window focusClient();
    bool hasWmState(Window candidate);
    Window clientBelow(Window parent, int depth);
    int selectionIndex(Atom selection) const;
    Atom takeProperty();
    std::string atomName(Atom atom);

    Display* display = nullptr;
    Window window = None;
    bool hasXRes = false;
    std::unique_ptr<QSocketNotifier> notifier;
    std::shared_ptr<PasteWaker> waker = std::make_shared<PasteWaker>();
    std::size_t maxPropertyBytes = 0;

    std::array<Atom, 2> selections{};
    Atom targets = None, multiple = None, timestamp = None, atomPair = None, incr = None, utf8String = None,
         text = None, textPlainUtf8 = None, wmState = None, timeProperty = None;
    std::vector<Atom> uncopied;  // targets that ask the owner to act rather than hand data over

    std::array<std::optional<Offer>, 2> offers;
    QByteArray pasteUtf8;
    std::optional<QByteArray> pasteLatin1;  // none where the text is not all Latin-1

    // The paste under way.
    bool busy = false;
    ClientId focusProgram;
    bool read = false;

    std::optional<Time> serverTime;             // of the last change to timeProperty
    std::vector<XSelectionEvent> conversions;   // answers to our own requests
    std::vector<Atom> freeProperties;           // ours to convert into; spoiled ones are not given back
    int propertiesMade = 0;
};

X11ClipboardPaster::State::~State() {
    // A paste that waits ends now rather than at its deadline.
    emit waker->changed();
    notifier.reset();
    if (!display) return;
    ErrorTrap trap(display);
    // The server gives up our selections with the connection.
    XCloseDisplay(display);
}

int X11ClipboardPaster::State::selectionIndex(Atom selection) const {
    for (std::size_t i = 0; i < selections.size(); ++i) {
        if (selections[i] == selection) return static_cast<int>(i);
    }
    return -1;
}

void X11ClipboardPaster::State::readEvents() {
    ErrorTrap trap(display);
    bool any = false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
        any = true;
    }
    if (any) emit waker->changed();
}

void X11ClipboardPaster::State::handle(XEvent& event) {
    switch (event.type) {
    case PropertyNotify:
        if (event.xproperty.window == window && event.xproperty.atom == timeProperty &&
            event.xproperty.state == PropertyNewValue) {
            serverTime = event.xproperty.time;
        }
        break;
    case SelectionNotify:
        if (event.xselection.requestor == window) conversions.push_back(event.xselection);
        break;
    case SelectionRequest:
        serve(event.xselectionrequest);
        break;
    case SelectionClear: {
        // Someone else took it. A notice older than our taking it again is stale.
        const int index = selectionIndex(event.xselectionclear.selection);
        if (index < 0) break;
        auto& offer = offers[static_cast<std::size_t>(index)];
        if (offer && event.xselectionclear.time >= offer->since) offer.reset();
        break;
    }
    default:
        break;
    }
}

void X11ClipboardPaster::State::serve(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = None;  // refused, unless answered below
    reply.xselection.time = request.time;

    const int index = selectionIndex(request.selection);
    const Offer* offer = index >= 0 && offers[static_cast<std::size_t>(index)]
                             ? &*offers[static_cast<std::size_t>(index)]
                             : nullptr;
    bool textGiven = false;
    // A request made before we took the selection was meant for its owner then.
    if (offer && request.owner == window && (request.time == CurrentTime || request.time >= offer->since)) {
        if (request.target == multiple) {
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
    if (textGiven && offer->pasteText && !read && fromFocusProgram(request.requestor)) read = true;
}

bool X11ClipboardPaster::State::answer(const Offer& offer, Window requestor, Atom target, Atom property,
                                       bool& textGiven) {
    if (property == None) return false;
    if (target == targets) {
        std::vector<long> list{static_cast<long>(targets), static_cast<long>(timestamp),
                               static_cast<long>(multiple)};
        if (offer.pasteText) {
            list.insert(list.end(), {static_cast<long>(utf8String), static_cast<long>(textPlainUtf8),
                                     static_cast<long>(text)});
            if (pasteLatin1) list.push_back(static_cast<long>(XA_STRING));
        } else {
            for (const Format& format : offer.formats) list.push_back(static_cast<long>(format.target));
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
        const bool asLatin1 = target == XA_STRING || (target == text && pasteLatin1);
        if (asLatin1 && !pasteLatin1) return false;
        if (!asLatin1 && target != utf8String && target != textPlainUtf8 && target != text) return false;
        const QByteArray& bytes = asLatin1 ? *pasteLatin1 : pasteUtf8;
        if (static_cast<std::size_t>(bytes.size()) > maxPropertyBytes) {
            qCWarning(lcKeyboard) << "A text of" << bytes.size() << "bytes is too large for the clipboard here.";
            return false;
        }
        const Atom type = asLatin1 ? XA_STRING : target == textPlainUtf8 ? textPlainUtf8 : utf8String;
        write(requestor, property, type, 8, bytes.constData(), static_cast<unsigned long>(bytes.size()));
        textGiven = true;
        return true;
    }
    const auto found = std::find_if(offer.formats.begin(), offer.formats.end(),
                                    [&](const Format& format) { return format.target == target; });
    // Sent in one piece or not at all: larger data would have to come in parts (INCR).
    if (found == offer.formats.end() || found->data.size() > maxPropertyBytes) return false;
    write(requestor, property, found->type, found->format, found->data.data(), found->items);
    return true;
}

bool X11ClipboardPaster::State::answerMultiple(const Offer& offer, Window requestor, Atom property,
                                               bool& textGiven) {
    // The requestor's property lists (target, property) pairs; a pair that
    // cannot be served gets None for its target.
    std::optional<Format> pairs = readProperty(requestor, property, false);
    if (!pairs || pairs->type != atomPair || pairs->format != 32 || pairs->items % 2 != 0) return false;
    auto* items = reinterpret_cast<long*>(pairs->data.data());
    for (unsigned long i = 0; i + 1 < pairs->items; i += 2) {
        const Atom target = static_cast<Atom>(items[i]);
        const Atom pairProperty = static_cast<Atom>(items[i + 1]);
        if (target == multiple || !answer(offer, requestor, target, pairProperty, textGiven)) items[i] = None;
    }
    write(requestor, property, atomPair, 32, items, pairs->items);
    return true;
}

void X11ClipboardPaster::State::write(Window requestor, Atom property, Atom type, int format, const void* data,
                                      unsigned long items) {
    XChangeProperty(display, requestor, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), static_cast<int>(items));
}

bool X11ClipboardPaster::State::fromFocusProgram(Window requestor) {
    // Where the focused window's process cannot be told (a remote program,
    // no X-Resource), any reader counts.
    if (focusProgram.pid <= 0) return true;
    const ClientId id = clientOf(requestor);
    return id.pid == focusProgram.pid || (id.base != 0 && id.base == focusProgram.base);
}

ClientId X11ClipboardPaster::State::clientOf(Window of) {
    ClientId id;
    if (!hasXRes || of == None) return id;
    XResClientIdSpec spec{of, XRES_CLIENT_ID_XID_MASK | XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) == Success) {
        for (long i = 0; i < count; ++i) {
            const XResClientIdType type = XResGetClientIdType(&values[i]);
            if (type == XRES_CLIENT_ID_PID) id.pid = std::max<long>(XResGetClientPid(&values[i]), 0);
            else if (type == XRES_CLIENT_ID_XID) id.base = values[i].spec.client;
        }
        XResClientIdsDestroy(count, values);
    }
    return id;
}

std::optional<Format> X11ClipboardPaster::State::readProperty(Window owner, Atom property, bool remove) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Format> found;
    // The length counts 32-bit units: all of it.
    if (XGetWindowProperty(display, owner, property, 0, 0x1FFFFFFF, remove ? True : False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        type != None && (format == 8 || format == 16 || format == 32)) {
        found = Format{None, type, format, items, {}};
        if (data) found->data.assign(data, data + items * itemSize(format));
    }
    if (data) XFree(data);
    return found;
}

bool X11ClipboardPaster::State::hasWmState(Window candidate) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display, candidate, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                        &items, &after, &data) == Success &&
                     type != None;
    if (data) XFree(data);
    return has;
}

Window X11ClipboardPaster::State::clientBelow(Window parent, int depth) {
    Window rootReturn = None, parentReturn = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (depth > 8 || !XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count)) return None;
    std::vector<Window> below(children, children + count);
    if (children) XFree(children);
    // Nearest first: a frame holds the client and the frame's decorations.
    for (Window child : below) {
        if (hasWmState(child)) return child;
    }
    for (Window child : below) {
        if (const Window client = clientBelow(child, depth + 1)) return client;
    }
    return None;
}

Window X11ClipboardPaster::State::focusClient() {
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    if (focus == None) return None;
    const Window root = DefaultRootWindow(display);
    if (focus == PointerRoot || focus == root) {
        // Keys go to the window under the pointer.
        Window pointerRoot = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, root, &pointerRoot, &child, &rootX, &rootY, &x, &y, &mask);
        if (child == None) return None;
        focus = child;
    }
    // Up to the root's child: the client itself, or the frame a window
    // manager put it in.
    Window topLevel = focus;
    for (int depth = 0; depth < 64; ++depth) {
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, topLevel, &rootReturn, &parent, &children, &count)) return None;
        if (children) XFree(children);
        if (parent == None || parent == rootReturn) break;
        topLevel = parent;
    }
    // The client is the window that the window manager marked with WM_STATE;
    // without a window manager, there is no mark and no frame.
    if (hasWmState(topLevel)) return topLevel;
    const Window client = clientBelow(topLevel, 0);
    return client != None ? client : topLevel;
}

Atom X11ClipboardPaster::State::takeProperty() {
    if (!freeProperties.empty()) {
        const Atom property = freeProperties.back();
        freeProperties.pop_back();
        return property;
    }
    const std::string name = "_SCRIVA_CLIPBOARD_COPY_" + std::to_string(propertiesMade++);
    return XInternAtom(display, name.c_str(), False);
}

std::string X11ClipboardPaster::State::atomName(Atom atom) {
    char* name = atom != None ? XGetAtomName(display, atom) : nullptr;
    std::string result = name ? name : "?";
    if (name) XFree(name);
    return result;
}

namespace {

using State = X11ClipboardPaster::State;

// Waits until ready() holds or `until` passes. Events read meanwhile are
// handled as they come; the wait looks again after each batch.
QCoro::Task<Waited> waitUntil(std::weak_ptr<State> weak, std::shared_ptr<PasteWaker> waker,
                              std::function<bool(State&)> ready, Clock::time_point until) {
    while (true) {
        {
            const std::shared_ptr<State> state = weak.lock();
            if (!state) co_return Waited::Gone;
            // Xlib may hold events that a call read with its answer: the socket tells nothing of those.
            state->readEvents();
            if (ready(*state)) co_return Waited::Ready;
        }
        const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
        if (left <= milliseconds(0)) co_return Waited::TimedOut;
        co_await qCoro(waker.get(), &PasteWaker::changed, left);
    }
}

// A timestamp of the server's, the ICCCM way: from the notice of a change
// to our own window's property.
QCoro::Task<std::optional<Time>> currentServerTime(std::weak_ptr<State> weak, std::shared_ptr<PasteWaker> waker) {
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) co_return std::nullopt;
        ErrorTrap trap(state->display);
        state->serverTime.reset();
        XChangeProperty(state->display, state->window, state->timeProperty, XA_INTEGER, 8, PropModeAppend, nullptr,
                        0);
        XFlush(state->display);
    }
    const Waited waited = co_await waitUntil(weak, waker, [](State& state) { return state.serverTime.has_value(); },
                                             Clock::now() + timestampLimit);
    const std::shared_ptr<State> state = weak.lock();
    if (waited != Waited::Ready || !state) co_return std::nullopt;
    co_return state->serverTime;
}

struct Conversion {
    Waited waited = Waited::Gone;
    std::optional<Format> format;  // none: refused, or not kept
};

// Asks the selection's owner for target, into a property of our window.
QCoro::Task<Conversion> convert(std::weak_ptr<State> weak, std::shared_ptr<PasteWaker> waker, std::size_t index,
                                Atom target, Time time) {
    Atom property = None;
    Atom selection = None;
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) co_return Conversion{};
        ErrorTrap trap(state->display);
        state->readEvents();
        state->conversions.clear();
        property = state->takeProperty();
        selection = state->selections[index];
        XConvertSelection(state->display, selection, target, property, state->window, time);
        XFlush(state->display);
    }
    const auto answered = [=](const XSelectionEvent& event) {
        return event.selection == selection && event.target == target &&
               (event.property == property || event.property == None);
    };
    const Waited waited = co_await waitUntil(
        weak, waker,
        [=](State& state) { return std::any_of(state.conversions.begin(), state.conversions.end(), answered); },
        Clock::now() + ownerAnswerLimit);
    // A property whose answer may still come is not used again.
    if (waited != Waited::Ready) co_return Conversion{waited, std::nullopt};
    const std::shared_ptr<State> state = weak.lock();
    if (!state) co_return Conversion{};
    ErrorTrap trap(state->display);
    const auto event = *std::find_if(state->conversions.begin(), state->conversions.end(), answered);
    Conversion conversion{Waited::Ready, std::nullopt};
    if (event.property != None) {
        conversion.format = state->readProperty(state->window, property, true);
        if (conversion.format) conversion.format->target = target;
    }
    if (conversion.format && conversion.format->type == state->incr) {
        // Data that comes in parts (INCR) is not kept: a large image, say.
        // The owner waits for the property's deletion to send the first part,
        // so the property is not used again.
        qCInfo(lcKeyboard).noquote() << "A clipboard format comes in parts and is not kept:"
                                     << QString::fromStdString(state->atomName(target));
        conversion.format.reset();
    } else {
        state->freeProperties.push_back(property);
    }
    state->readEvents();
    co_return conversion;
}

// Copies what the selection holds now: every format whose data can be
// copied. Empty where no one owns it, or its owner hands nothing over; none
// when the paster went away meanwhile.
QCoro::Task<std::optional<std::vector<Format>>> keep(std::weak_ptr<State> weak, std::shared_ptr<PasteWaker> waker,
                                                     std::size_t index, Time time) {
    Atom listTarget = None;
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) co_return std::nullopt;
        ErrorTrap trap(state->display);
        const Window owner = XGetSelectionOwner(state->display, state->selections[index]);
        state->readEvents();
        if (owner == None) co_return std::vector<Format>{};
        // Ours already: what was kept at the last paste.
        const auto& offer = state->offers[index];
        if (owner == state->window && offer && !offer->pasteText) co_return offer->formats;
        listTarget = state->targets;
    }
    const Conversion listed = co_await convert(weak, waker, index, listTarget, time);
    if (listed.waited == Waited::Gone) co_return std::nullopt;

    std::vector<Atom> wanted;
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) co_return std::nullopt;
        ErrorTrap trap(state->display);
        std::vector<Atom> offered;
        if (listed.format && listed.format->format == 32) {
            const auto* atoms = reinterpret_cast<const long*>(listed.format->data.data());
            offered.assign(atoms, atoms + listed.format->items);
        } else if (listed.waited == Waited::Ready) {
            // An owner that lists nothing may still hand text over.
            offered = {state->utf8String, XA_STRING};
        }
        for (const Atom target : offered) {
            if (target == None || std::find(wanted.begin(), wanted.end(), target) != wanted.end() ||
                std::find(state->uncopied.begin(), state->uncopied.end(), target) != state->uncopied.end() ||
                state->atomName(target).starts_with("INSERT_")) {
                continue;
            }
            wanted.push_back(target);
        }
        if (listed.waited == Waited::TimedOut) {
            qCWarning(lcKeyboard) << "The owner of" << selectionNames[index] << "did not list its formats within"
                                  << ownerAnswerLimit.count() << "ms; nothing of it is kept.";
        }
    }

    std::vector<Format> kept;
    std::size_t bytes = 0;
    for (const Atom target : wanted) {
        Conversion conversion = co_await convert(weak, waker, index, target, time);
        if (conversion.waited == Waited::Gone) co_return std::nullopt;
        if (conversion.waited == Waited::TimedOut) {
            qCWarning(lcKeyboard) << "The owner of" << selectionNames[index] << "did not answer within"
                                  << ownerAnswerLimit.count() << "ms;" << kept.size() << "of" << wanted.size()
                                  << "formats are kept.";
            break;
        }
        if (conversion.format) {
            bytes += conversion.format->data.size();
            kept.push_back(std::move(*conversion.format));
        }
    }
    qCDebug(lcKeyboard) << "Kept" << kept.size() << "formats of" << selectionNames[index] << "(" << bytes
                        << "bytes).";
    co_return kept;
}

// Puts back what the selection held, if it still holds the paste's text:
// the kept formats are served from now on, or the selection is let go
// where it held nothing.
void restore(State& state, std::size_t index, std::vector<Format> kept) {
    auto& offer = state.offers[index];
    if (!offer || !offer->pasteText) return;  // someone copied meanwhile
    ErrorTrap trap(state.display);
    if (XGetSelectionOwner(state.display, state.selections[index]) != state.window) {
        offer.reset();
    } else if (kept.empty()) {
        // With the time it was taken at: should someone take it now, this changes nothing.
        XSetSelectionOwner(state.display, state.selections[index], None, offer->since);
        offer.reset();
    } else {
        offer->pasteText = false;
        offer->formats = std::move(kept);
    }
    // Done once the paste ends, for every other program: the server has handled the release.
    XSync(state.display, False);
    state.readEvents();
}

// Marks the paster busy while a paste runs; the next one may start after.
class BusyMark {
public:
    explicit BusyMark(std::weak_ptr<State> weak) : m_weak(std::move(weak)) {
        if (const auto state = m_weak.lock()) state->busy = true;
    }
    ~BusyMark() {
        const auto state = m_weak.lock();
        if (!state) return;
        state->busy = false;
        state->read = false;
        state->focusProgram = {};
        // The text is kept no longer than it is offered.
        state->pasteUtf8.clear();
        state->pasteLatin1.reset();
        emit state->waker->changed();
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    std::weak_ptr<State> m_weak;
};

// The keycodes of the shortcut's modifiers and key in the current keyboard map.
std::vector<KeyCode> shortcutKeys(Display* display, PasteShortcut::Keys keys) {
    std::vector<KeySym> keysyms;
    switch (keys) {
    case PasteShortcut::Keys::CtrlV: keysyms = {XK_Control_L, XK_v}; break;
    case PasteShortcut::Keys::CtrlShiftV: keysyms = {XK_Control_L, XK_Shift_L, XK_v}; break;
    case PasteShortcut::Keys::ShiftInsert: keysyms = {XK_Shift_L, XK_Insert}; break;
    }
    std::vector<KeyCode> keycodes;
    for (const KeySym keysym : keysyms) {
        const KeyCode keycode = XKeysymToKeycode(display, keysym);
        if (keycode == 0) return {};
        keycodes.push_back(keycode);
    }
    return keycodes;
}

const char* shortcutName(PasteShortcut::Keys keys) {
    switch (keys) {
    case PasteShortcut::Keys::CtrlV: return "Ctrl+V";
    case PasteShortcut::Keys::CtrlShiftV: return "Ctrl+Shift+V";
    case PasteShortcut::Keys::ShiftInsert: return "Shift+Insert";
    }
    return "";
}

// Offers text on the selections, owned from time on; false where one of
// them could not be taken.
bool take(State& state, const std::vector<std::size_t>& used, Time time, const QString& text) {
    ErrorTrap trap(state.display);
    state.readEvents();  // notices of earlier losses first
    state.pasteUtf8 = text.toUtf8();
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    if (latin1) state.pasteLatin1 = text.toLatin1();
    state.read = false;
    for (const std::size_t index : used) {
        XSetSelectionOwner(state.display, state.selections[index], state.window, time);
        const bool owned = XGetSelectionOwner(state.display, state.selections[index]) == state.window;
        if (owned) state.offers[index] = Offer{time, true, {}};
        state.readEvents();
        if (!owned) {
            qCWarning(lcKeyboard) << "Could not take" << selectionNames[index] << "for a paste.";
            return false;
        }
    }
    return true;
}

// Presses the shortcut as keys of the current keyboard map: modifiers, the
// key, and their releases in reverse order.
bool pressKeys(State& state, PasteShortcut::Keys keys) {
    ErrorTrap trap(state.display);
    const std::vector<KeyCode> keycodes = shortcutKeys(state.display, keys);
    if (keycodes.empty()) {
        qCWarning(lcKeyboard) << "The keyboard map has no keys for" << shortcutName(keys);
        return false;
    }
    for (const KeyCode keycode : keycodes) XTestFakeKeyEvent(state.display, keycode, True, CurrentTime);
    for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
        XTestFakeKeyEvent(state.display, *keycode, False, CurrentTime);
    }
    XFlush(state.display);
    qCDebug(lcKeyboard) << "Pasting" << state.pasteUtf8.size() << "bytes with" << shortcutName(keys);
    return true;
}

QCoro::Task<PasteOutcome> pasteThrough(std::weak_ptr<State> weak, std::shared_ptr<PasteWaker> waker, QString text,
                                       milliseconds deadline) {
    // One paste at a time: the next waits for the one under way.
    if (co_await waitUntil(weak, waker, [](State& state) { return !state.busy; },
                           Clock::now() + earlierPasteLimit) != Waited::Ready) {
        co_return PasteOutcome::Failed;
    }
    const BusyMark busy(weak);

    PasteShortcut shortcut;
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) co_return PasteOutcome::Failed;
        ErrorTrap trap(state->display);
        const Window client = state->focusClient();
        XClassHint hint{nullptr, nullptr};
        if (client != None && XGetClassHint(state->display, client, &hint)) {
            shortcut = pasteShortcutForWindowClass(hint.res_name ? hint.res_name : "",
                                                   hint.res_class ? hint.res_class : "");
        }
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        state->focusProgram = state->clientOf(client);
        state->readEvents();
    }
    std::vector<std::size_t> used{clipboardIndex};
    if (shortcut.needsPrimary) used.push_back(primaryIndex);

    // Keep what the selections hold, with a time after they were taken.
    std::optional<Time> time = co_await currentServerTime(weak, waker);
    if (!time) co_return PasteOutcome::Failed;
    std::array<std::vector<Format>, 2> kept;
    for (const std::size_t index : used) {
        auto formats = co_await keep(weak, waker, index, *time);
        if (!formats) co_return PasteOutcome::Failed;
        kept[index] = std::move(*formats);
    }

    // Take them, with a time after anything copied while they were kept.
    time = co_await currentServerTime(weak, waker);
    if (!time) co_return PasteOutcome::Failed;
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) co_return PasteOutcome::Failed;
        if (!take(*state, used, *time, text) || !pressKeys(*state, shortcut.keys)) {
            for (const std::size_t index : used) restore(*state, index, std::move(kept[index]));
            co_return PasteOutcome::Failed;
        }
    }

    // Until the focused program reads the text, or no selection holds it any more.
    const auto readOrGone = [used](State& each) {
        return each.read || std::none_of(used.begin(), used.end(), [&](std::size_t index) {
                   return each.offers[index] && each.offers[index]->pasteText;
               });
    };
    const Waited waited = co_await waitUntil(weak, waker, readOrGone, Clock::now() + deadline);
    const std::shared_ptr<State> after = weak.lock();
    if (waited == Waited::Gone || !after) co_return PasteOutcome::Deadline;
    const bool read = after->read;
    for (const std::size_t index : used) restore(*after, index, std::move(kept[index]));
    if (!read && waited == Waited::Ready) {
        qCInfo(lcKeyboard) << "Another program took the selections before the focused program read the pasted text.";
    } else if (!read) {
        qCInfo(lcKeyboard) << "The focused program did not read the pasted text within" << deadline.count() << "ms.";
    }
    co_return read ? PasteOutcome::Read : PasteOutcome::Deadline;
}

}  // namespace

X11ClipboardPaster::X11ClipboardPaster(std::shared_ptr<State> state) : m_state(std::move(state)) {}

X11ClipboardPaster::~X11ClipboardPaster() = default;

std::unique_ptr<X11ClipboardPaster> X11ClipboardPaster::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto state = std::make_shared<State>();
    state->display = display;  // closed by the state from here on
    ErrorTrap trap(display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) return nullptr;
    // Telling the reader's process apart needs X-Resource 1.2.
    state->hasXRes = XResQueryExtension(display, &eventBase, &errorBase) &&
                     XResQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));

    const Window root = DefaultRootWindow(display);
    // Never mapped: it only owns selections and receives their answers.
    state->window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, state->window, PropertyChangeMask);

    const char* names[] = {"CLIPBOARD",    "TARGETS",      "MULTIPLE",         "TIMESTAMP",
                           "ATOM_PAIR",    "INCR",         "UTF8_STRING",      "TEXT",
                           "text/plain;charset=utf-8",     "WM_STATE",         "_SCRIVA_CLIPBOARD_TIME",
                           "DELETE",       "SAVE_TARGETS", "INSERT_SELECTION", "INSERT_PROPERTY"};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
    state->selections = {atoms[0], XA_PRIMARY};
    state->targets = atoms[1];
    state->multiple = atoms[2];
    state->timestamp = atoms[3];
    state->atomPair = atoms[4];
    state->incr = atoms[5];
    state->utf8String = atoms[6];
    state->text = atoms[7];
    state->textPlainUtf8 = atoms[8];
    state->wmState = atoms[9];
    state->timeProperty = atoms[10];
    state->uncopied = {atoms[1], atoms[2], atoms[3], atoms[11], atoms[12], atoms[13], atoms[14]};

    // In bytes, less room for the request's own fields.
    const long maxRequest = XExtendedMaxRequestSize(display) > 0 ? XExtendedMaxRequestSize(display)
                                                                 : XMaxRequestSize(display);
    state->maxPropertyBytes = static_cast<std::size_t>(maxRequest) * 4 - 64;
    if (trap.failed()) return nullptr;

    state->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    State* events = state.get();
    QObject::connect(state->notifier.get(), &QSocketNotifier::activated, state->notifier.get(),
                     [events] { events->readEvents(); });
    return std::unique_ptr<X11ClipboardPaster>(new X11ClipboardPaster(std::move(state)));
}

QCoro::Task<PasteOutcome> X11ClipboardPaster::paste(QString text, std::chrono::milliseconds deadline) {
    return pasteThrough(m_state, m_state->waker, std::move(text), deadline);
}

}  // namespace scriva::x11
