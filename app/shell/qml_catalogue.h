#pragma once

#include <QObject>
#include <QString>

namespace scriva {

// The catalogue as QML reads it, the one way catalogue texts reach a screen:
// Catalogue.text("logout") (import Scriva.Shell). Texts that are not in the
// catalogue are written in the QML with qsTr.
class QmlCatalogue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The text for key; a key the catalogue lacks is logged and shows empty.
    Q_INVOKABLE QString text(const QString& key) const;

    // Registers the process's one instance as the QML singleton Catalogue.
    static void exposeToQml();
};

}  // namespace scriva
