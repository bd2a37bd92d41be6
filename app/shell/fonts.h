#pragma once

#include <QFont>
#include <QStringList>

namespace scriva {

// Adds the fonts the application carries (Roboto; Noto Sans Devanagari for
// the Devanagari script) to Qt's font database; returns the families added.
QStringList registerEmbeddedFonts();

// Roboto for all text, then the fonts that cover what Roboto lacks:
// Devanagari, and colour emoji (listed after a text font).
QFont applicationFont();

}  // namespace scriva
