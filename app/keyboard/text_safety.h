#pragma once

#include <QString>
#include <QStringView>

namespace scriva {

// Dictated text as it may be typed into someone else's window. The session
// record is writable by anyone who knows the number, and a typed line break
// runs a command in a focused terminal, so:
// - CR LF (as one pair), CR, LF and TAB become one space each;
// - other C0 controls, DEL, C1 controls and the bidirectional controls
//   (U+200E, U+200F, U+061C, U+202A-U+202E, U+2066-U+2069) are dropped;
// - everything else stays, ZWJ and ZWNJ included (Indic scripts and emoji
//   sequences need them).
QString makeSafeForTyping(QStringView text);

}  // namespace scriva
