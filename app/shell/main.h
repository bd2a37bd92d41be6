#pragma once

#include <QCoro/QCoroTask>

namespace scriva {

namespace runtime {
class QtEngine;
}

// The application's entry point, run by the runtime once the host has
// registered the plug-ins. Prepares, in order, the toolkit, the Firebase
// client, the catalogue and the window manager, starts the window preparation
// and then MyDesktopApp. When the configuration, the Firebase client or the
// window manager fails, it shows why and the program ends with exit code 1.
QCoro::Task<> main(runtime::QtEngine& engine);

// Opens the log file (LogFile) and says in it which program started.
void startLog();

}  // namespace scriva
