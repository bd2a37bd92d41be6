/*
 * Defines the proxy log category once, for every file that includes its header.
 */
#include "proxy_log.h"

Q_LOGGING_CATEGORY(lcProxy, "scriva.proxy")
