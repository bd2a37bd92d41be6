#pragma once

#include "connectivity.h"

#include <QNetworkInterface>
#include <QTimer>

class QNetworkInformation;

namespace scriva {

// The kinds of the interfaces that are up, running, not loopback and have an
// address; [None] when there is none.
QList<ConnectivityKind> connectivityFromInterfaces(const QList<QNetworkInterface>& interfaces);

// The computer's own connections, from the system's network information
// (QNetworkInformation with reachability); where no backend loads, from the
// network interfaces, polled for changes. Nothing here tests whether the
// internet can be reached.
class NetworkConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit NetworkConnectivity(QObject* parent = nullptr);

    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override;

protected:
    // The backend loads on first use: it costs tens of milliseconds.
    void connectNotify(const QMetaMethod& signal) override;

private:
    void ensureBackend();
    QList<ConnectivityKind> currentKinds() const;
    void reportIfChanged();

    bool m_backendTried = false;
    QNetworkInformation* m_information = nullptr;
    QTimer m_pollTimer;
    QList<ConnectivityKind> m_lastReported;
};

}  // namespace scriva
