#pragma once

#include "credential_store.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <map>
#include <memory>

namespace scriva::test {

// A credential store in memory. It answers a while later, as the Secret
// Service does over D-Bus (long enough for other requests to meet the proxy
// meanwhile), or at once, as Credential Manager does; or it is unavailable,
// as on a desktop without a Secret Service.
class FakeStore : public CredentialStore {
public:
    struct State {
        std::map<QString, ProxyLogin> entries;
        bool atOnce = false;
        QString problem;  // every operation fails with it
        int reads = 0;
        int readsAnswered = 0;
        int busy = 0;  // operations not yet answered
    };
    explicit FakeStore(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    QCoro::Task<Read> read(QString entry) override {
        const auto state = m_state;
        ++state->reads;
        const Busy busy(*state);
        if (!state->atOnce) co_await later();
        Read result;
        result.problem = state->problem;
        if (const auto found = state->entries.find(entry); state->problem.isEmpty() && found != state->entries.end()) {
            result.login = found->second;
        }
        ++state->readsAnswered;
        co_return result;
    }
    QCoro::Task<QString> write(QString entry, ProxyLogin login) override {
        const auto state = m_state;
        const Busy busy(*state);
        if (!state->atOnce) co_await later();
        if (state->problem.isEmpty()) state->entries[entry] = login;
        co_return state->problem;
    }
    QCoro::Task<QString> remove(QString entry) override {
        const auto state = m_state;
        const Busy busy(*state);
        if (!state->atOnce) co_await later();
        if (state->problem.isEmpty()) state->entries.erase(entry);
        co_return state->problem;
    }

private:
    struct Busy {
        explicit Busy(State& s) : state(s) { ++state.busy; }
        ~Busy() { --state.busy; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        State& state;
    };

    static QCoro::Task<> later() {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(100);
        co_await qCoro(timer).waitForTimeout();
    }
    std::shared_ptr<State> m_state;
};

}  // namespace scriva::test
