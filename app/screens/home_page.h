#pragma once

#include "home_page_state.h"

#include <QObject>

#include <memory>

namespace scriva {

// The home screen for one mobile number. Its state starts when the screen is
// shown and is torn down when the screen goes; the state itself lives on
// while requests or delayed actions still hold it.
class HomePage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mobileNumber READ mobileNumber CONSTANT)
    Q_PROPERTY(scriva::HomePageState* state READ statePointer CONSTANT)

public:
    HomePage(QString mobileNumber, HomeServices services, HomeTimings timings = {}, QObject* parent = nullptr)
        : QObject(parent), m_state(HomePageState::create(std::move(mobileNumber), std::move(services), timings)) {}
    ~HomePage() override { m_state->teardown(); }

    QString mobileNumber() const { return m_state->mobileNumber(); }
    HomePageState* statePointer() const { return m_state.get(); }
    const std::shared_ptr<HomePageState>& state() const { return m_state; }

    void show() { m_state->startUp(); }

private:
    std::shared_ptr<HomePageState> m_state;
};

}  // namespace scriva
