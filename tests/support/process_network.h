#pragma once

#include <QNetworkAccessManager>

namespace scriva::test {

// One network manager for the whole test process, as in the program: requests
// still under way when a fixture goes finish against it later.
inline QNetworkAccessManager& processNetwork() {
    static auto* manager = new QNetworkAccessManager;
    return *manager;
}

}  // namespace scriva::test
