#pragma once

#include <QLoggingCategory>

// The screens' messages. They never carry the phone number or dictated text ("scriva.screens").
Q_DECLARE_LOGGING_CATEGORY(lcScreens)
