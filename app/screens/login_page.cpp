#include "login_page.h"

#include "background_task.h"
#include "guarded.h"
#include "preferences.h"
#include "screens_log.h"

#include <QLoggingCategory>

namespace scriva {

LoginPage::LoginPage(LoginServices services, QString mobileNumber, QObject* parent)
    : ScreenState(parent),
      m_services(std::move(services)),
      m_initialNumber(std::move(mobileNumber)),
      m_closeEndsProgram(this, m_services.window, m_services.endProgram) {}

LoginPage::~LoginPage() = default;

QString LoginPage::fieldText(const QString& input) {
    QString digits;
    for (const QChar c : input) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    }
    return digits.left(kMaxDigits);
}

void LoginPage::setMobileNumber(const QString& input) {
    m_mobileNumber = fieldText(input);
    emit mobileNumberChanged();
}

void LoginPage::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

void LoginPage::activate() {
    if (m_opened) return;
    m_opened = true;
    // The given number first: a saved one, read at once from a loaded store
    // or later, takes its place.
    if (!m_initialNumber.isEmpty()) setMobileNumber(m_initialNumber);
    startInBackground(lcScreens(), "Loading the saved number", loadSavedMobile());
}

QCoro::Task<> LoginPage::loadSavedMobile() {
    const std::optional<QString> saved = co_await guarded(this, loadSavedMobileNumber());
    if (m_shown && saved) setMobileNumber(*saved);
}

void LoginPage::login() {
    startInBackground(lcScreens(), "Login", handleLogin());
}

QCoro::Task<> LoginPage::handleLogin() {
    const QString number = m_mobileNumber.trimmed();
    if (number.size() != kMaxDigits) {
        showError(tr(kInvalidNumber));
        co_return;
    }
    setBusy(true);

    QString message;
    try {
        const LoginLookup lookup = co_await guarded(this, m_services.session->lookupLogin(number));
        if (lookup == LoginLookup::Registered) {
            co_await guarded(this, updateStatusForLogin(number));
            co_await guarded(this, saveMobileNumber(number));
            if (m_shown) emit homeScreenRequested(number);
        } else if (lookup == LoginLookup::NotRegistered) {
            message = tr(kNotRegistered);
        } else if (lookup == LoginLookup::UntrustedCertificate) {
            message = untrustedCertificateText();
        } else {
            message = tr(kNetworkError);
        }
    } catch (const std::exception& error) {
        qCDebug(lcScreens) << "Login failed:" << error.what();
        message = tr(kNetworkError);
    }
    if (!m_shown) co_return;
    if (!message.isEmpty()) showError(message);
    setBusy(false);
}

QCoro::Task<> LoginPage::updateStatusForLogin(QString mobileNumber) {
    // The session link logs a failure ("Update status error: ") and goes on.
    co_await m_services.session->updateStatusForLogin(std::move(mobileNumber));
}

QCoro::Task<> LoginPage::saveMobileNumber(QString mobileNumber) {
    // A number not saved is only asked for again at the next start: the login goes on.
    try {
        PreferenceStore* store = co_await PreferenceStore::getInstance();
        if (store->setString(QLatin1String(kUserMobileKey), mobileNumber)) co_return;
        qCInfo(lcScreens) << "The number was not saved; it will be asked for at the next start";
    } catch (const PreferenceError& error) {
        qCInfo(lcScreens) << "The number was not saved; it will be asked for at the next start:" << error.what();
    }
}

void LoginPage::showError(const QString& message) {
    m_errorMessage = message;
    emit errorShown(message);
}

void LoginPage::deactivate() {
    m_shown = false;
    m_closeEndsProgram.release();
}

}  // namespace scriva
