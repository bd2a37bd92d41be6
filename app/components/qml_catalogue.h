#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace scriva {

// The catalogue as QML reads it, the one way catalogue texts reach a screen:
// Catalogue.text("logout") (import Scriva.Components). Texts that are not in
// the catalogue are written in the QML with qsTr.
class QmlCatalogue : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Catalogue)
    QML_SINGLETON
public:
    using QObject::QObject;

    // The text for key; a key the catalogue lacks is logged and shows empty.
    Q_INVOKABLE QString text(const QString& key) const;

    // The QML singleton: the process's one instance, kept by C++, for every
    // engine (the screen tests build one per window).
    static QmlCatalogue* create(QQmlEngine*, QJSEngine*);
};

}  // namespace scriva
