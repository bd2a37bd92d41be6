#include "screens_log.h"

Q_LOGGING_CATEGORY(lcScreens, "scriva.screens")
