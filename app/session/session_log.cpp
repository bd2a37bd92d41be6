/*
 * Defines lcSession with no minimum level, so its debug messages start enabled.
 */
#include "session_log.h"

Q_LOGGING_CATEGORY(lcSession, "scriva.session")
