#pragma once

class QQmlEngine;

namespace scriva {

// Lets the engine find Scriva's QML modules (Scriva.Components, Scriva.Proxy,
// Scriva.Shell, Scriva.Screens...), which lie at the root of the resources
// (qrc:/Scriva/...): Qt 6.4 looks there only when told. Every engine that
// loads Scriva's QML calls it once.
void findScrivaQmlModules(QQmlEngine& engine);

}  // namespace scriva
