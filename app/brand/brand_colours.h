#pragma once

#include <QtGui/qrgb.h>

// The colours that both the window (Theme, for the QML) and the tray icon
// (DesktopPresence) draw with, written once so that the two stay alike.
namespace scriva::brand {

// The brand's green, the seed of the colour scheme.
constexpr QRgb seed = 0xFF2E7D32;
// Connected: the status card's dot and border, and the tray's dot.
constexpr QRgb connected = 0xFF43A047;
// Amber: the fast end of the typing speed slider, and the tray's "waiting for
// the phone" dot.
constexpr QRgb amber = 0xFFF9A825;
// Light grey: the faintest text, and the tray's "not signed in" dot.
constexpr QRgb grey = 0xFF9E9E9E;

}  // namespace scriva::brand
