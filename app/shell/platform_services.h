#pragma once

namespace scriva {

// Before the entry point: the locator of the user's application-data folders
// (organisation and application name, which QStandardPaths and QSettings use:
// ~/.config/Tarvena/Scriva on Linux), then the preference store. Each runs in
// its own guard: a failure is logged and start-up goes on.
void registerPlatformServices();

}  // namespace scriva
