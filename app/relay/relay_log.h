#pragma once

#include <QLoggingCategory>

// The text relay's messages. They never carry dictated text ("scriva.relay").
Q_DECLARE_LOGGING_CATEGORY(lcRelay)
