#include "network_connectivity.h"

#include "connectivity_plugin.h"
#include "plugin_registrar.h"

#include <QMetaMethod>
#include <QNetworkInformation>

namespace scriva {

namespace {

constexpr auto kPollInterval = std::chrono::seconds(2);

ConnectivityKind kindOf(QNetworkInterface::InterfaceType type) {
    switch (type) {
    case QNetworkInterface::Ethernet: return ConnectivityKind::Ethernet;
    case QNetworkInterface::Wifi: return ConnectivityKind::Wifi;
    case QNetworkInterface::Virtual: return ConnectivityKind::Vpn;
    case QNetworkInterface::Ieee80216:
    case QNetworkInterface::Ppp: return ConnectivityKind::Mobile;
    default: return ConnectivityKind::Other;
    }
}

ConnectivityKind kindOf(QNetworkInformation::TransportMedium medium) {
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet: return ConnectivityKind::Ethernet;
    case QNetworkInformation::TransportMedium::WiFi: return ConnectivityKind::Wifi;
    case QNetworkInformation::TransportMedium::Cellular: return ConnectivityKind::Mobile;
    case QNetworkInformation::TransportMedium::Bluetooth: return ConnectivityKind::Bluetooth;
    default: return ConnectivityKind::Other;
    }
}

bool hasAddress(const QNetworkInterface& interface) {
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
        if (!entry.ip().isNull() && !entry.ip().isLoopback()) return true;
    }
    return false;
}

}  // namespace

QList<ConnectivityKind> connectivityFromInterfaces(const QList<QNetworkInterface>& interfaces) {
    QList<ConnectivityKind> kinds;
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack) || !hasAddress(interface)) {
            continue;
        }
        const ConnectivityKind kind = kindOf(interface.type());
        if (!kinds.contains(kind)) kinds << kind;
    }
    if (kinds.isEmpty()) kinds << ConnectivityKind::None;
    return kinds;
}

NetworkConnectivity::NetworkConnectivity(QObject* parent) : Connectivity(parent) {
    m_pollTimer.setInterval(kPollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &NetworkConnectivity::reportIfChanged);
}

QCoro::Task<QList<ConnectivityKind>> NetworkConnectivity::checkConnectivity() {
    ensureBackend();
    co_return currentKinds();
}

void NetworkConnectivity::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&Connectivity::connectivityChanged)) ensureBackend();
}

void NetworkConnectivity::ensureBackend() {
    if (m_backendTried) return;
    m_backendTried = true;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        m_information = QNetworkInformation::instance();
    }
    m_lastReported = currentKinds();
    if (m_information) {
        connect(m_information, &QNetworkInformation::reachabilityChanged, this,
                &NetworkConnectivity::reportIfChanged);
        connect(m_information, &QNetworkInformation::transportMediumChanged, this,
                &NetworkConnectivity::reportIfChanged);
    } else {
        m_pollTimer.start();
    }
}

QList<ConnectivityKind> NetworkConnectivity::currentKinds() const {
    if (!m_information || m_information->reachability() == QNetworkInformation::Reachability::Unknown) {
        return connectivityFromInterfaces(QNetworkInterface::allInterfaces());
    }
    if (m_information->reachability() == QNetworkInformation::Reachability::Disconnected) {
        return {ConnectivityKind::None};
    }
    // Connected: the backend's medium where it knows one, else the interfaces'.
    const auto medium = m_information->transportMedium();
    if (medium != QNetworkInformation::TransportMedium::Unknown) return {kindOf(medium)};
    QList<ConnectivityKind> kinds = connectivityFromInterfaces(QNetworkInterface::allInterfaces());
    if (kinds.contains(ConnectivityKind::None)) kinds = {ConnectivityKind::Other};
    return kinds;
}

void NetworkConnectivity::reportIfChanged() {
    const QList<ConnectivityKind> kinds = currentKinds();
    if (kinds == m_lastReported) return;
    m_lastReported = kinds;
    emit connectivityChanged(kinds);
}

}  // namespace scriva

extern "C" void ConnectivityPluginRegisterWithRegistrar(scriva::runtime::PluginRegistrar* registrar) {
    registrar->publish(new scriva::NetworkConnectivity());
}
