#pragma once

#include "screen_exit.h"
#include "screen_state.h"
#include "session_link.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace scriva {

struct LoginServices {
    SessionLink* session = nullptr;
    MainWindow* window = nullptr;  // the main window, for its close requests
    EndProgram endProgram;
};

// The login screen's state: the number field and the busy flag. A login
// attempt looks the number up in the session database, records the login
// there, saves the number and asks for the home screen.
class LoginPage : public scriva::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen navigator")
    Q_PROPERTY(QString mobileNumber READ mobileNumber WRITE setMobileNumber NOTIFY mobileNumberChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorShown)

public:
    static constexpr int kMaxDigits = 10;
    // Source texts; shown through tr().
    static constexpr char kInvalidNumber[] = QT_TR_NOOP("Please enter a valid 10-digit mobile number.");
    static constexpr char kNotRegistered[] =
        QT_TR_NOOP("This mobile number is not registered. Please register from the 'Dicto' app, or enter the same "
                   "number if you have already registered.");
    static constexpr char kNetworkError[] = QT_TR_NOOP("Network error. Please check your internet connection.");

    // mobileNumber: a number to put into the field when the screen opens
    // (the one just logged out), or empty.
    LoginPage(LoginServices services, QString mobileNumber, QObject* parent = nullptr);
    ~LoginPage() override;

    // What the field keeps of an input: its digits, at most ten.
    static QString fieldText(const QString& input);

    QString mobileNumber() const { return m_mobileNumber; }
    // Takes the field's input; the property then holds what the field keeps.
    // Always notifies, so that a dropped character also leaves the field.
    void setMobileNumber(const QString& input);
    bool busy() const { return m_busy; }
    QString errorMessage() const { return m_errorMessage; }
    bool shown() const { return m_shown; }

    // Once the screen is on display: puts the given number into the field,
    // then the saved one, once it is loaded.
    void activate() override;
    QCoro::Task<> loadSavedMobile();
    // The Login button.
    Q_INVOKABLE void login();
    QCoro::Task<> handleLogin();
    QCoro::Task<> updateStatusForLogin(QString mobileNumber);
    // Saves the number for the next start; a failure is logged, not shown.
    QCoro::Task<> saveMobileNumber(QString mobileNumber);
    // Opens the information dialog and returns at once.
    void showError(const QString& message);
    // The screen has been replaced.
    void deactivate() override;

signals:
    void mobileNumberChanged();
    void busyChanged();
    void errorShown(const QString& message);
    void homeScreenRequested(const QString& mobileNumber);

private:
    void setBusy(bool busy);

    const LoginServices m_services;
    const QString m_initialNumber;
    CloseEndsProgram m_closeEndsProgram;
    QString m_mobileNumber;
    QString m_errorMessage;
    bool m_busy = false;
    bool m_shown = true;
    bool m_opened = false;
};

}  // namespace scriva
