#pragma once

#include "interfaces_export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

namespace scriva {

enum class ConnectivityKind { None, Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other };

// The computer's network connections. A list holding ConnectivityKind::None
// means there is no network.
class SCRIVA_PLUGIN_INTERFACES_EXPORT Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Connectivity() override = default;

    // The connection kinds in use now; throws when the platform cannot tell.
    virtual QCoro::Task<QList<ConnectivityKind>> checkConnectivity() = 0;

signals:
    // Emitted whenever the connection kinds change.
    void connectivityChanged(const QList<ConnectivityKind>& kinds);
};

inline bool hasNetwork(const QList<ConnectivityKind>& kinds) {
    return !kinds.isEmpty() && !kinds.contains(ConnectivityKind::None);
}

}  // namespace scriva
