#include "clipboard_paster.h"

#include "background_task.h"
#include "client_id.h"
#include "connection.h"
#include "error_trap.h"
#include "focus.h"
#include "keyboard_log.h"
#include "paste_keys.h"
#include "selection_server.h"
#include "selection_snapshot.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <algorithm>
#include <array>
#include <future>

namespace scriva::x11::detail {

// A paste's outcome on its way from the selections' thread to the caller's.
// Deleted on the caller's thread, whoever lets go of it last.
class PasteAnswer : public QObject {
    Q_OBJECT
public:
    void finish(PasteOutcome outcome) {
        if (m_finished) return;
        m_finished = true;
        emit done(static_cast<int>(outcome));
    }
signals:
    void done(int outcome);

private:
    bool m_finished = false;
};

// What lives on the selections' thread, and is let go of there only: the
// last one to let go ends the thread.
struct Selections {
    std::shared_ptr<Connection> connection;
    std::unique_ptr<SelectionServer> server;
    std::unique_ptr<SelectionSnapshot> snapshot;
    bool busy = false;  // a paste is under way

    ~Selections() {
        snapshot.reset();
        server.reset();
        connection.reset();
        QThread::currentThread()->quit();
    }
};

}  // namespace scriva::x11::detail

#include "clipboard_paster.moc"

// X11 headers last: their macros (None, Bool, Status...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace scriva::x11 {

using detail::PasteAnswer;
using detail::Selections;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a paste waits for the one before it.
constexpr milliseconds earlierPasteLimit(30000);

std::shared_ptr<Selections> openSelections() {
    auto selections = std::make_shared<Selections>();
    selections->connection = Connection::open();
    if (!selections->connection) return nullptr;
    Display* display = selections->connection->display();
    {
        ErrorTrap trap(display);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) return nullptr;
    }
    selections->server = std::make_unique<SelectionServer>(selections->connection);
    selections->snapshot = std::make_unique<SelectionSnapshot>(selections->connection, *selections->server);
    return selections;
}

// Marks the selections busy while a paste runs; the next one may start after.
class BusyMark {
public:
    explicit BusyMark(Selections& selections) : m_selections(selections) { m_selections.busy = true; }
    ~BusyMark() {
        m_selections.busy = false;
        m_selections.server->endPaste();
        emit m_selections.connection->eventsRead();  // a paste that waits for its turn looks again
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    Selections& m_selections;
};

// On the selections' thread; holds them until it ends.
QCoro::Task<PasteOutcome> pasteThrough(std::shared_ptr<Selections> selections, QString text, milliseconds deadline) {
    Connection& connection = *selections->connection;
    SelectionServer& server = *selections->server;
    SelectionSnapshot& snapshot = *selections->snapshot;
    Display* display = connection.display();

    // One paste at a time: the next waits for the one under way.
    if (!co_await connection.waitUntil([&] { return !selections->busy; }, Clock::now() + earlierPasteLimit)) {
        co_return PasteOutcome::Failed;
    }
    const BusyMark busy(*selections);

    // The program that will read: the focused window's, and its client
    // window's class for the shortcut it understands.
    const unsigned long focus = focusWindow(display);
    const unsigned long client = focus ? clientWindowOf(display, focus) : 0;
    const PasteShortcut shortcut = pasteShortcutOf(display, client ? client : focus);
    const ClientId reader = clientOf(display, client ? client : focus);
    std::vector<std::size_t> used{clipboardIndex};
    if (shortcut.needsPrimary) used.push_back(primaryIndex);

    // Keep what the selections hold, with a time after they were taken.
    std::optional<unsigned long> time = co_await snapshot.serverTime();
    if (!time) co_return PasteOutcome::Failed;
    std::array<std::vector<KeptFormat>, 2> kept;
    for (const std::size_t index : used) {
        auto formats = co_await snapshot.keep(index, *time);
        if (!formats) co_return PasteOutcome::Failed;
        kept[index] = std::move(*formats);
    }

    // Take them, with a time after anything copied while they were kept.
    time = co_await snapshot.serverTime();
    if (!time) co_return PasteOutcome::Failed;
    if (!server.offerText(used, *time, text, reader) || !pressPasteShortcut(display, shortcut.keys)) {
        for (const std::size_t index : used) server.putBack(index, std::move(kept[index]));
        co_return PasteOutcome::Failed;
    }
    qCDebug(lcKeyboard) << "Pasting" << text.size() << "characters with" << shortcutName(shortcut.keys);

    // Until the focused program reads the text, or no selection holds it any more.
    const auto readOrGone = [&] {
        return server.textRead() ||
               std::none_of(used.begin(), used.end(), [&](std::size_t index) { return server.offersText(index); });
    };
    const bool ready = co_await connection.waitUntil(readOrGone, Clock::now() + deadline);
    if (connection.ended()) co_return PasteOutcome::Deadline;
    const bool read = server.textRead();
    for (const std::size_t index : used) server.putBack(index, std::move(kept[index]));
    if (!read && ready) {
        qCInfo(lcKeyboard) << "Another program took the selections before the focused program read the pasted text.";
    } else if (!read) {
        qCInfo(lcKeyboard) << "The focused program did not read the pasted text within" << deadline.count() << "ms.";
    }
    co_return read ? PasteOutcome::Read : PasteOutcome::Deadline;
}

QCoro::Task<> pasteAndAnswer(std::shared_ptr<Selections> selections, std::shared_ptr<PasteAnswer> answer,
                             QString text, milliseconds deadline) {
    PasteOutcome outcome = PasteOutcome::Deadline;
    try {
        outcome = co_await pasteThrough(std::move(selections), std::move(text), deadline);
    } catch (...) {
        // Told as unread, and rethrown to be logged.
        QMetaObject::invokeMethod(answer.get(), [answer] { answer->finish(PasteOutcome::Deadline); });
        throw;
    }
    QMetaObject::invokeMethod(answer.get(), [answer, outcome] { answer->finish(outcome); });
}

}  // namespace

// Opens the selections on its own thread, then runs that thread's event loop
// until they are let go of.
class X11ClipboardPaster::Thread : public QThread {
public:
    std::future<std::shared_ptr<Selections>> opened() { return m_opened.get_future(); }

protected:
    void run() override {
        std::shared_ptr<Selections> selections = openSelections();
        const bool open = selections != nullptr;
        m_opened.set_value(std::move(selections));
        if (open) exec();
    }

private:
    std::promise<std::shared_ptr<Selections>> m_opened;
};

std::unique_ptr<X11ClipboardPaster> X11ClipboardPaster::open() {
    auto thread = std::make_unique<Thread>();
    thread->setObjectName(QStringLiteral("Scriva selections"));
    auto opened = thread->opened();
    thread->start();
    std::shared_ptr<Selections> selections = opened.get();
    if (!selections) {
        thread->wait();
        return nullptr;
    }
    return std::unique_ptr<X11ClipboardPaster>(new X11ClipboardPaster(std::move(thread), std::move(selections)));
}

X11ClipboardPaster::X11ClipboardPaster(std::unique_ptr<Thread> thread, std::shared_ptr<Selections> selections)
    : m_thread(std::move(thread)), m_selections(std::move(selections)) {}

X11ClipboardPaster::~X11ClipboardPaster() {
    for (const auto& waiting : m_waiting) {
        if (const auto answer = waiting.lock()) {
            QMetaObject::invokeMethod(answer.get(), [answer] { answer->finish(PasteOutcome::Deadline); });
        }
    }
    // Every wait on the selections' thread ends; the last paste to let go of
    // the selections ends the thread.
    Connection* connection = m_selections->connection.get();
    QMetaObject::invokeMethod(connection, [selections = std::move(m_selections)]() mutable {
        selections->connection->end();
        selections.reset();
    });
    m_thread->wait(QDeadlineTimer(10000));
}

QCoro::Task<PasteOutcome> X11ClipboardPaster::paste(QString text, std::chrono::milliseconds deadline) {
    const std::shared_ptr<PasteAnswer> answer(new PasteAnswer, [](PasteAnswer* gone) { gone->deleteLater(); });
    std::erase_if(m_waiting, [](const auto& waiting) { return waiting.expired(); });
    m_waiting.push_back(answer);
    QMetaObject::invokeMethod(m_selections->connection.get(),
                              [selections = m_selections, answer, text = std::move(text), deadline]() mutable {
                                  startInBackground(lcKeyboard(), "Pasting",
                                                    pasteAndAnswer(std::move(selections), answer, std::move(text),
                                                                   deadline));
                              });
    const int outcome = co_await qCoro(answer.get(), &PasteAnswer::done);
    co_return static_cast<PasteOutcome>(outcome);
}

}  // namespace scriva::x11
