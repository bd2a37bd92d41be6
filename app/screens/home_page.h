#pragma once

#include "home_page_state.h"

#include <QObject>

#include <memory>

namespace scriva {

// The home screen for one mobile number. Its state starts when the screen is
// shown and is torn down and deleted when the screen goes.
class HomePage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mobileNumber READ mobileNumber CONSTANT)
    Q_PROPERTY(scriva::HomePageState* state READ statePointer CONSTANT)

public:
    HomePage(QString mobileNumber, HomeServices services, HomeTimings timings = {}, QObject* parent = nullptr)
        : QObject(parent), m_state(std::make_unique<HomePageState>(std::move(mobileNumber), std::move(services), timings)) {}
    ~HomePage() override { m_state->teardown(); }

    QString mobileNumber() const { return m_state->mobileNumber(); }
    HomePageState* statePointer() const { return m_state.get(); }
    HomePageState& state() const { return *m_state; }

    void show() { m_state->startUp(); }

private:
    std::unique_ptr<HomePageState> m_state;
};

}  // namespace scriva
