/*
 * Defines the logging category that the relay's background tasks report under.
 */
#include "relay_log.h"

Q_LOGGING_CATEGORY(lcRelay, "scriva.relay")
