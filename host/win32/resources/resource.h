#pragma once

// The window icon, which the window class loads.
#define IDI_APP_ICON 101
