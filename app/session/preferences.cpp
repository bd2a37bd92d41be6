/*
 * Keeps the user's preferences in memory with a permanent copy behind them. The first request
 * schedules one load on the event loop and waits for its signal, as do requests that arrive
 * meanwhile; the load copies the stored keys into a map that answers the reads. Writes go to the
 * map first, then to QSettings, and are synced at once. Waiting for a load needs a running event
 * loop. The free functions at the end read single settings through the store.
 */
#include "preferences.h"

#include "session_log.h"

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>
#include <cmath>

#include "session_record.h"

namespace scriva {

namespace {

// A QObject of its own, because the requests wait on a Qt signal; being declared in a .cpp, it
// needs the .moc include at the end.
class LoadFinished : public QObject {
    Q_OBJECT
signals:
    void finished();
};

struct StoreState {
    std::unique_ptr<PreferenceStore> store;
    bool loading = false;
    QString lastError;
    LoadFinished signal;
    // When empty, load() falls back to defaultBackend().
    PreferenceStore::Backend backend;
};

// Lives for the whole process: a store handed out stays valid to the end.
StoreState& state() {
    static auto* s = new StoreState;
    return *s;
}

std::unique_ptr<QSettings> defaultBackend() {
    // Without the names QSettings would pick a file of the executable's name.
    if (QCoreApplication::organizationName().isEmpty()) {
        throw PreferenceError("the application is not named: its preference store is unknown");
    }
    return std::make_unique<QSettings>();
}

QString describe(QSettings::Status status) {
    switch (status) {
        case QSettings::AccessError:
            return QStringLiteral("the preference store cannot be accessed");
        case QSettings::FormatError:
            return QStringLiteral("the preference store is malformed");
        case QSettings::NoError:
            break;
    }
    return {};
}

}  // namespace

PreferenceStore::PreferenceStore(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings)) {
    for (const QString& key : m_settings->allKeys()) m_values.insert(key, m_settings->value(key));
}

std::unique_ptr<PreferenceStore> PreferenceStore::load() {
    StoreState& s = state();
    std::unique_ptr<QSettings> settings = s.backend ? s.backend() : defaultBackend();
    // Checked before the constructor reads the keys, so that a store that cannot be read fails the
    // load instead of passing for an empty one.
    if (settings->status() != QSettings::NoError)
        throw PreferenceError(describe(settings->status()).toStdString());
    // The constructor is private, and std::make_unique could not call it.
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(settings)));
}

QCoro::Task<PreferenceStore*> PreferenceStore::getInstance() {
    StoreState& s = state();
    if (s.store) co_return s.store.get();
    if (!s.loading) {
        s.loading = true;
        // Loading runs as its own step, so requests made meanwhile share it.
        QTimer::singleShot(0, &s.signal, [&s] {
            try {
                s.store = load();
            } catch (const PreferenceError& error) {
                // The exception must not leave a timer callback, so its text is kept and thrown
                // again in each waiting request.
                s.lastError = QString::fromStdString(error.what());
            }
            // Cleared before the signal: a waiter that wakes after a failure and asks again then
            // starts a new load instead of waiting for a signal already sent.
            s.loading = false;
            emit s.signal.finished();
        });
    }
    co_await qCoro(&s.signal, &LoadFinished::finished);
    if (!s.store) throw PreferenceError(s.lastError.toStdString());
    co_return s.store.get();
}

// Destroys the loaded store, so pointers obtained from getInstance() before this call must not be
// used after it.
void PreferenceStore::setBackendForTesting(Backend backend) {
    StoreState& s = state();
    s.backend = std::move(backend);
    s.store.reset();
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return it->toString();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    bool ok = false;
    const double value = it->toDouble(&ok);
    // A stored "abc" fails the conversion; "nan" and "inf" convert, and are turned away by the
    // finite check.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool PreferenceStore::persist() {
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) return true;
    qCDebug(lcSession).noquote()
        << QStringLiteral("Preferences could not be saved: %1").arg(describe(m_settings->status()));
    return false;
}

bool PreferenceStore::setString(const QString& key, const QString& value) {
    m_values.insert(key, value);
    m_settings->setValue(key, value);
    return persist();
}

bool PreferenceStore::setDouble(const QString& key, double value) {
    m_values.insert(key, value);
    m_settings->setValue(key, value);
    return persist();
}

bool PreferenceStore::remove(const QString& key) {
    m_values.remove(key);
    m_settings->remove(key);
    return persist();
}

std::optional<QString> savedMobileNumber(const PreferenceStore& store) {
    std::optional<QString> number = store.getString(QLatin1String(kUserMobileKey));
    if (!number || !isValidMobileNumber(*number)) return std::nullopt;
    return number;
}

QCoro::Task<std::optional<QString>> loadSavedMobileNumber() {
    try {
        const PreferenceStore* store = co_await PreferenceStore::getInstance();
        co_return savedMobileNumber(*store);
    } catch (const PreferenceError& error) {
        qCDebug(lcSession) << "Preferences cannot be read:" << error.what();
        co_return std::nullopt;
    }
}

std::optional<double> savedTypingSpeed(const PreferenceStore& store) {
    return store.getDouble(QLatin1String(kTypingSpeedKey));
}

bool savedPasting(const PreferenceStore& store) {
    // With nothing saved the optional is empty and compares unequal, which gives false.
    return store.getString(QLatin1String(kTextInsertionKey)) == QLatin1String(kTextInsertionPaste);
}

}  // namespace scriva

#include "preferences.moc"
