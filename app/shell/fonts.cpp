/*
 * Loads the font files built into the program and supplies the font that lists families in order
 * of preference. applicationFont only names families, so the embedded ones can be matched only
 * once registerEmbeddedFonts has added them.
 */
#include "fonts.h"

#include "shell_log.h"

#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>

namespace scriva {

QStringList registerEmbeddedFonts() {
    // The resource library embeds them; its file list is the only one.
    const QDir folder(QStringLiteral(":/assets/fonts"));
    QStringList families;
    for (const QString& name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        const QString file = folder.filePath(name);
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0) {
            // A file that fails costs only its own families; the loop goes on to the rest.
            qCWarning(lcShell) << "Cannot load the embedded font" << file;
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            // Several files can belong to one family, which is listed once.
            if (!families.contains(family)) families << family;
        }
    }
    if (families.isEmpty()) qCWarning(lcShell) << "No embedded font was loaded";
    return families;
}

QFont applicationFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans Devanagari"),
                      QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji")});
    return font;
}

}  // namespace scriva
