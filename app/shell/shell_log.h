#pragma once

#include <QLoggingCategory>

// The application shell's messages ("scriva.shell").
Q_DECLARE_LOGGING_CATEGORY(lcShell)
