#include "fonts.h"

#include "shell_log.h"

#include <QFontDatabase>
#include <QLoggingCategory>

namespace scriva {

QStringList registerEmbeddedFonts() {
    static const char* const files[] = {
        ":/assets/fonts/Roboto-Regular.ttf",       ":/assets/fonts/Roboto-Medium.ttf",
        ":/assets/fonts/Roboto-Bold.ttf",          ":/assets/fonts/Roboto-Black.ttf",
        ":/assets/fonts/NotoSansDevanagari-Regular.ttf",
        ":/assets/fonts/NotoSansDevanagari-Bold.ttf", ":/assets/fonts/MaterialIcons-Regular.ttf",
    };
    QStringList families;
    for (const char* file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0) {
            qCWarning(lcShell) << "Cannot load the embedded font" << file;
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family)) families << family;
        }
    }
    return families;
}

QFont applicationFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans Devanagari"),
                      QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji")});
    return font;
}

}  // namespace scriva
