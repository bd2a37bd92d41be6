/*
 * Filters text in one pass over its UTF-16 units, replacing, dropping or copying each.
 */
#include "text_safety.h"

namespace scriva {

namespace {

bool isDropped(char16_t unit) {
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) return true;  // C0, DEL, C1
    switch (unit) {
    case 0x200E: case 0x200F: case 0x061C:                          // marks
    case 0x202A: case 0x202B: case 0x202C: case 0x202D: case 0x202E:  // embeddings, overrides
    case 0x2066: case 0x2067: case 0x2068: case 0x2069:               // isolates
        return true;
    default:
        return false;
    }
}

}  // namespace

QString makeSafeForTyping(QStringView text) {
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Tested before isDropped(), which would remove these three as C0 controls and join the
        // words around them.
        if (unit == u'\r' || unit == u'\n' || unit == u'\t') {
            // Skipping the LF turns CR LF into one space; LF CR gives two.
            if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            safe.append(u' ');
        } else if (!isDropped(unit)) {
            // Surrogates are never dropped, so pairs stay whole.
            safe.append(QChar(unit));
        }
    }
    return safe;
}

}  // namespace scriva
