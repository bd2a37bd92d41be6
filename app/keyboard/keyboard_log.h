#pragma once

#include <QLoggingCategory>

// The keyboard output's messages ("scriva.keyboard"). They never carry
// dictated text or its characters.
Q_DECLARE_LOGGING_CATEGORY(lcKeyboard)
