#pragma once

#include <QCoreApplication>
#include <QLatin1String>

namespace scriva {

// The names the user's folders and preferences are kept under (QSettings,
// QStandardPaths): ~/.config/Tarvena/Scriva.conf on Linux, the registry key
// HKCU\Software\Tarvena\Scriva on Windows. The version comes from the
// project (SCRIVA_VERSION).
inline constexpr char kOrganisationName[] = "Tarvena";
inline constexpr char kApplicationName[] = "Scriva";

// Gives Qt the names above, before anything reads a preference or asks for a
// folder of the user's: QSettings() and QStandardPaths take them from here.
inline void nameTheApplication() {
    QCoreApplication::setOrganizationName(QLatin1String(kOrganisationName));
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
}

}  // namespace scriva
