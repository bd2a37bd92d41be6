#pragma once

#include <QLoggingCategory>

// The session link's messages. They never carry the phone number, a dictated text or a key ("scriva.session").
Q_DECLARE_LOGGING_CATEGORY(lcSession)
