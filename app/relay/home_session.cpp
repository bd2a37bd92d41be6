#include "home_session.h"

#include "background_task.h"
#include "guarded.h"
#include "relay_log.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>

#include "preferences.h"

namespace scriva {

namespace {

void saveTextInsertion(bool paste) {
    startInBackground(lcRelay(), "Saving how texts go in", [](bool pasting) -> QCoro::Task<> {
        try {
            PreferenceStore* store = co_await PreferenceStore::getInstance();
            store->setString(QLatin1String(kTextInsertionKey),
                             QLatin1String(pasting ? kTextInsertionPaste : kTextInsertionType));
        } catch (const PreferenceError& error) {
            qCDebug(lcRelay) << "Text insertion not saved:" << error.what();
        }
    }(paste));
}

}  // namespace

HomeSession::HomeSession(QString mobileNumber, HomeServices services, HomeTimings timings, QObject* parent)
    : QObject(parent),
      m_mobileNumber(std::move(mobileNumber)),
      m_services(std::move(services)),
      m_timings(timings) {}

HomeSession::~HomeSession() {
    if (!m_started) return;
    // An ended session tells nobody: what its parts report from here on
    // (the relay it lets go of, above all) no longer reaches it.
    if (m_relay) disconnect(m_relay.get(), nullptr, this, nullptr);
    if (m_statusMonitor) disconnect(m_statusMonitor.get(), nullptr, this, nullptr);
    if (m_statusMonitor) {
        m_statusMonitor->stop();
        m_statusMonitor->writeStatus(QLatin1String(record::kOffline), std::nullopt);
    }
    if (m_doorbell) m_doorbell->stop();
    // The relay stops following when it is retired, with m_relay.
}

Connection HomeSession::connection() const {
    if (m_isConnected) return Connection::Connected;
    switch (m_statusDetail) {
    case StatusDetail::CheckInternet:
        return Connection::NoNetwork;
    case StatusDetail::UntrustedCertificate:
        return Connection::UntrustedCertificate;
    default:
        return Connection::Disconnected;
    }
}

std::optional<TypingUnavailable> HomeSession::typingUnavailable() const {
    return m_keyboard ? m_keyboard->typingUnavailable() : std::nullopt;
}

std::optional<TypingBlock> HomeSession::typingBlock() const {
    // Paused is said at once, not only when a text comes to wait.
    if (typingPaused()) return TypingBlock::Paused;
    const auto block = m_relay ? m_relay->typingBlock() : std::nullopt;
    // A text held back by a pause that has ended waits only for the next read.
    if (block == TypingBlock::Paused) return std::nullopt;
    return block;
}

HomeFields HomeSession::fields() const {
    return {.connection = connection(),
            .statusDetail = m_statusDetail,
            .typingSpeed = m_typingSpeed,
            .typingUnavailable = typingUnavailable(),
            .typingBlock = typingBlock(),
            .typingPaused = typingPaused(),
            .pasting = m_pasting,
            .restWaiting = restWaiting()};
}

void HomeSession::update(const Change& change) {
    if (change.isConnected) {
        m_isConnected = *change.isConnected;
        ++m_connectionChanges;
    }
    if (change.statusDetail) m_statusDetail = *change.statusDetail;
    if (change.typingSpeed) m_typingSpeed = *change.typingSpeed;
    emit updated();
}

// ---- start ----

void HomeSession::start() {
    if (m_started) return;
    m_started = true;

    // 1. The keyboard. Its report of why nothing can be typed reaches the
    // screen through updated(), emitted below and whenever the report changes.
    m_keyboard = m_services.keyboard;
    if (m_keyboard) connect(m_keyboard.get(), &KeyboardOutput::typingUnavailableChanged, this, [this] { update({}); });

    // 2. The status monitor, and the doorbell that rings it.
    if (m_services.session) {
        m_statusMonitor = std::make_unique<StatusMonitor>(
            *m_services.session, m_mobileNumber, StatusMonitor::Periods{m_timings.statusPoll, m_timings.safetyRead});
        connect(m_statusMonitor.get(), &StatusMonitor::checkDue, this, &HomeSession::requestStatusCheck);
        if (m_services.transport == Transport::Stream && m_services.session->network()) {
            m_doorbell = std::make_unique<SessionDoorbell>(
                m_services.session->network(), m_services.session->recordAddress(m_mobileNumber), m_timings.doorbell);
            m_statusMonitor->followDoorbell(m_doorbell.get());
        }
    }

    // 3. The text relay.
    if (m_keyboard && m_services.session) {
        m_relay = TextRelay::create(
            *m_services.session, m_mobileNumber, m_keyboard,
            [session = QPointer<HomeSession>(this)] {
                const HomeSession* alive = session.data();
                return alive ? alive->m_typingSpeed : kDefaultTypingSpeed;
            },
            m_timings.textPoll);
        connect(m_relay.get(), &TextRelay::typingBlockChanged, this, [this] { update({}); });
        connect(m_relay.get(), &TextRelay::textTaken, this, [this](const QString& text) {
            m_recentTexts.add(text);
            update({});
        });
        if (m_doorbell) {
            m_relay->followDoorbell(m_doorbell.get());
            connect(m_statusMonitor.get(), &StatusMonitor::textSeen, m_relay.get(), &TextRelay::checkTextNow);
        }
    }
    update({});

    // 4. The typing speed, 5. how texts go in, 6. the checks, 7. the network.
    startInBackground(lcRelay(), "Loading the typing speed", loadTypingSpeed());
    startInBackground(lcRelay(), "Loading how texts go in", loadTextInsertion());
    if (m_statusMonitor) m_statusMonitor->start();
    if (m_doorbell) m_doorbell->start();
    if (m_services.connectivity) {
        connect(m_services.connectivity, &Connectivity::connectivityChanged, this, &HomeSession::onConnectivityChanged);
    }
}

// ---- the user's say over typing ----

void HomeSession::setTypingSpeed(double speed) { update({.typingSpeed = speed}); }

void HomeSession::saveTypingSpeed(double speed) {
    setTypingSpeed(speed);
    startInBackground(lcRelay(), "Saving the typing speed", [](double saved) -> QCoro::Task<> {
        try {
            PreferenceStore* store = co_await PreferenceStore::getInstance();
            store->setDouble(QLatin1String(kTypingSpeedKey), saved);
        } catch (const PreferenceError& error) {
            qCDebug(lcRelay) << "Typing speed not saved:" << error.what();
        }
    }(speed));
}

void HomeSession::setTypingPaused(bool paused) {
    if (!m_keyboard || paused == typingPaused()) return;
    m_keyboard->setTypingPaused(paused);
    qCInfo(lcRelay) << (paused ? "Typing paused" : "Typing resumed");
    update({});
    // A text left in the record while paused is taken now, not at the next ring.
    if (!paused && m_relay) m_relay->checkTextNow();
}

void HomeSession::setPasting(bool pasting) {
    if (!m_started || pasting == m_pasting) return;
    m_pasting = pasting;
    if (m_keyboard) m_keyboard->setTextInsertion(pasting ? TextInsertion::Paste : TextInsertion::Type);
    update({});
    saveTextInsertion(pasting);
}

void HomeSession::typeRestHere() {
    if (m_keyboard) m_keyboard->typeRestHere();
}

void HomeSession::discardRest() {
    if (m_keyboard) m_keyboard->discardRest();
}

QCoro::Task<> HomeSession::loadTypingSpeed() {
    try {
        PreferenceStore* store = co_await guarded(this, PreferenceStore::getInstance());
        update({.typingSpeed = savedTypingSpeed(*store).value_or(kDefaultTypingSpeed)});
    } catch (const PreferenceError& error) {
        qCDebug(lcRelay) << "Typing speed not loaded:" << error.what();
    }
}

QCoro::Task<> HomeSession::loadTextInsertion() {
    try {
        PreferenceStore* store = co_await guarded(this, PreferenceStore::getInstance());
        m_pasting = savedPasting(*store);
        if (m_keyboard) m_keyboard->setTextInsertion(m_pasting ? TextInsertion::Paste : TextInsertion::Type);
        update({});
    } catch (const PreferenceError& error) {
        qCDebug(lcRelay) << "Text insertion not loaded:" << error.what();
    }
}

// ---- the connection ----

void HomeSession::requestStatusCheck() {
    if (m_checkRunning) {
        m_checkQueued = true;
        return;
    }
    m_checkRunning = true;
    startInBackground(lcRelay(), "Status check", runStatusChecks());
}

QCoro::Task<> HomeSession::runStatusChecks() {
    do {
        m_checkQueued = false;
        try {
            co_await guarded(this, checkDictoStatus());
        } catch (const std::exception& error) {
            qCDebug(lcRelay) << "Status check stopped:" << error.what();
        }
    } while (m_checkQueued);
    m_checkRunning = false;
}

QCoro::Task<> HomeSession::checkDictoStatus() {
    if (!m_statusMonitor) co_return;
    // 1. Read the record; 2. a session that ended meanwhile ends here (guarded).
    const StatusCheck check = co_await guarded(this, m_statusMonitor->check());
    if (check.failed) {
        co_await guarded(this, failedStatusPoll(check.untrustedCertificate));
        co_return;
    }
    // 3. No record, or an answer that carries nothing: nothing changes.
    if (!check.seen) co_return;

    // 4., 5. The phone's state and what it means here.
    const StatusRow& row = check.row;
    const StatusDetail detail = row.detail;

    // 6. Against what is shown now.
    if (row.connected == m_isConnected) {
        // Unchanged: only the detail may be new.
        if (m_statusDetail != detail) update({.statusDetail = detail});
    } else if (row.connected) {
        // The phone connected: 6.1 the keyboard layout first, 6.2 unless the
        // session ended meanwhile (guarded), 6.3 the fields, 6.4 the layout
        // notice for a while, 6.5 typing, 6.6 the window out of the way.
        const quint64 before = m_connectionChanges;
        const std::shared_ptr<KeyboardOutput> keyboard = m_keyboard;
        const bool switched = keyboard && co_await guarded(this, keyboard->switchKeyboardIfNecessary());
        // Whatever changed the connection meanwhile is newer than this answer.
        if (m_connectionChanges != before) co_return;
        update({.isConnected = true, .statusDetail = switched ? StatusDetail::KeyboardSwitched : detail});
        if (switched) {
            const quint64 connected = m_connectionChanges;
            co_await guarded(this, QCoro::sleepFor(m_timings.keyboardNotice));
            if (m_connectionChanges != connected) co_return;
            update({.statusDetail = detail});
        }
        if (m_relay) m_relay->startTextPolling();
        emit phoneConnected();
    } else {
        // The phone left: typing stops.
        update({.isConnected = false, .statusDetail = detail});
        if (m_relay) m_relay->stopTextPolling();
        if (m_keyboard) m_keyboard->resetKeyboardCheck();
    }

    // 7. Our values into the record, where it holds others.
    m_statusMonitor->answer(check);
}

QCoro::Task<> HomeSession::failedStatusPoll(bool untrustedCertificate) {
    // The debug line was written by the request itself.
    if (untrustedCertificate) {
        // The network works; what answers is not trusted.
        update({.isConnected = false, .statusDetail = StatusDetail::UntrustedCertificate});
        m_statusMonitor->answerFailure();
        co_return;
    }
    bool network = false;
    if (m_services.connectivity) {
        try {
            network = hasNetwork(co_await guarded(this, m_services.connectivity->checkConnectivity()));
        } catch (const std::exception&) {
            network = false;  // cannot tell: show the network hint
        }
    }
    if (!network) {
        update({.isConnected = false, .statusDetail = StatusDetail::CheckInternet});
    } else if (m_isConnected) {
        update({.isConnected = false, .statusDetail = StatusDetail::AcceptRequest});
    }
    m_statusMonitor->answerFailure();
}

void HomeSession::onConnectivityChanged(const QList<ConnectivityKind>& kinds) {
    if (!hasNetwork(kinds)) {
        if (m_statusMonitor) m_statusMonitor->writeStatus(QLatin1String(record::kOffline), std::nullopt);
        update({.isConnected = false, .statusDetail = StatusDetail::CheckInternet});
    } else {
        requestStatusCheck();
    }
}

// ---- signing out ----

QCoro::Task<> signOut(SessionLink* session, QString mobileNumber) {
    co_await session->updateServerStatus(mobileNumber, QLatin1String(record::kOffline),
                                         QString::fromUtf8(record::kLoginPage));
    try {
        PreferenceStore* store = co_await PreferenceStore::getInstance();
        store->remove(QLatin1String(kUserMobileKey));
    } catch (const PreferenceError& error) {
        qCDebug(lcRelay) << "Saved number not removed:" << error.what();
    }
}

}  // namespace scriva
