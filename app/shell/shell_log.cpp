#include "shell_log.h"

Q_LOGGING_CATEGORY(lcShell, "scriva.shell")
