#pragma once

#include <QCoro/QCoroTask>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace scriva {

inline constexpr char kUserMobileKey[] = "user_mobile";
inline constexpr char kTypingSpeedKey[] = "typing_speed";
// How texts go in: "type" (the default) or "paste".
inline constexpr char kTextInsertionKey[] = "text_insertion";
inline constexpr char kTextInsertionType[] = "type";
inline constexpr char kTextInsertionPaste[] = "paste";

class PreferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's preferences, kept per user by QSettings under the application's
// organisation and name (QCoreApplication), which the program sets at start.
// Values are loaded into memory once per process; reads come from memory,
// writes change memory at once and then the permanent store.
class PreferenceStore {
public:
    // The process's store. The first request loads it; every later request,
    // one made while that load runs included, gets the same store. A failed
    // load fails the request (PreferenceError) and the next request loads afresh.
    static QCoro::Task<PreferenceStore*> getInstance();

    std::optional<QString> getString(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;  // nothing unless a finite number

    // Each returns whether the permanent store took the change; memory keeps
    // the new value either way.
    bool setString(const QString& key, const QString& value);
    bool setDouble(const QString& key, double value);
    bool remove(const QString& key);

    // Where values are kept; tests point this at a file of their own or at a
    // factory that throws PreferenceError. Resets the loaded store.
    using Backend = std::function<std::unique_ptr<QSettings>()>;
    static void setBackendForTesting(Backend backend);

private:
    explicit PreferenceStore(std::unique_ptr<QSettings> settings);
    static std::unique_ptr<PreferenceStore> load();
    bool persist();

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_values;
};

// The signed-in user's number: absent unless exactly ten ASCII digits, since
// it becomes part of request addresses (an empty one counts as absent too).
std::optional<QString> savedMobileNumber(const PreferenceStore& store);
// The same from the process's store; a store that cannot be loaded counts as
// one without a number (and is logged).
QCoro::Task<std::optional<QString>> loadSavedMobileNumber();
// The pause after each typed character, when one is saved.
std::optional<double> savedTypingSpeed(const PreferenceStore& store);
// Whether texts are pasted: only a saved "paste" says so.
bool savedPasting(const PreferenceStore& store);

}  // namespace scriva
