#pragma once

#include <QLoggingCategory>

// The tray's and start at login's messages ("scriva.desktop").
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
