#pragma once

#include <QLoggingCategory>

// The proxy credentials' messages ("scriva.proxy"). They never hold a user
// name or a password.
Q_DECLARE_LOGGING_CATEGORY(lcProxy)
