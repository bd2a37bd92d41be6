#pragma once

#include "home_page.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace scriva {

// The home page as the navigator holds it: start-up once when the screen is
// on display, teardown once when it is replaced. The pulse stops while the
// window is minimised or hidden, where nobody sees it.
class HomeScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen navigator")
    Q_PROPERTY(QObject* state READ state CONSTANT)
    Q_PROPERTY(bool windowShown READ windowShown WRITE setWindowShown NOTIFY windowShownChanged)

public:
    HomeScreen(QString mobileNumber, HomeServices services, HomeTimings timings = {}, QObject* parent = nullptr);
    ~HomeScreen() override;

    HomePageState* homeState() const { return m_page->statePointer(); }
    QObject* state() const { return homeState(); }
    bool windowShown() const { return m_windowShown; }
    void setWindowShown(bool shown);

    Q_INVOKABLE void show();
    Q_INVOKABLE void dispose();

signals:
    void windowShownChanged();
    // Logout is done: the login screen replaces this one, with the number.
    void loginScreenRequested(const QString& mobileNumber);

private:
    std::unique_ptr<HomePage> m_page;
    bool m_windowShown = true;
    bool m_started = false;
};

}  // namespace scriva
