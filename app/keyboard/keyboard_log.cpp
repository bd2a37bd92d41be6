/*
 * Defines the category behind lcKeyboard(), once for all its users.
 */
#include "keyboard_log.h"

Q_LOGGING_CATEGORY(lcKeyboard, "scriva.keyboard")
