/*
 * Defines the logging category that the desktop code writes to.
 */
#include "desktop_log.h"

Q_LOGGING_CATEGORY(lcDesktop, "scriva.desktop")
