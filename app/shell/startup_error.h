#pragma once

#include <QString>

namespace scriva {

namespace runtime {
class QtEngine;
}

// Shows why the program cannot start, in the main window, centred at its
// normal size. Its Close button and any close request end the program with
// exit code 1. The message goes to the log as well.
void showStartupError(runtime::QtEngine& engine, const QString& message);

}  // namespace scriva
