/*
 * Runs two start-up steps from a table, in array order: the first names the application and looks
 * up its configuration folder, the second opens the settings stored under that name. A step
 * reports failure by throwing, and the loop turns the exception into a warning and moves on.
 */
#include "platform_services.h"

#include "app_identity.h"
#include "shell_log.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <stdexcept>

namespace scriva {

namespace {

void registerFolderLocator() {
    nameTheApplication();
    if (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).isEmpty()) {
        throw std::runtime_error("the system names no folder for the user's application data");
    }
}

void registerPreferenceStore() {
    const QSettings settings;  // under the names the folder locator gave
    // A settings file that does not exist yet still gives NoError, so a first start passes this
    // check.
    if (settings.status() != QSettings::NoError) throw std::runtime_error("the preference store cannot be read");
}

}  // namespace

void registerPlatformServices() {
    const std::pair<const char*, std::function<void()>> services[] = {
        {"application-data folder locator", registerFolderLocator},
        {"preference store", registerPreferenceStore},
    };
    for (const auto& [name, registerService] : services) {
        try {
            registerService();
        } catch (const std::exception& error) {
            qCWarning(lcShell).noquote() << "Registering the" << name << "failed:" << error.what()
                                         << "- the application may not work as expected.";
        }
    }
}

}  // namespace scriva
