#pragma once

#include "ui_runtime.h"

// Registers the four native plug-ins with the engine, in this fixed order:
// network connectivity, Firebase core, screen information, window manager.
// Each gets the registrar of its own name.
void RegisterNativePlugins(scriva::runtime::Engine& engine);
