// The screens take their colours and type sizes from the theme. An entry the
// theme does not have is undefined in QML: the toolkit then draws black, or
// nothing, and at most logs a line, and only when that branch is evaluated.
#include "my_desktop_app.h"
#include "theme.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace scriva;

TEST(Theme, EveryEntryTheQmlReadsExists) {
    const Theme theme(QColor::fromRgba(MyDesktopApp::seedColor));
    const QRegularExpression entry(QStringLiteral(R"(\bTheme\.(\w+))"));
    QStringList read;
    for (const char* folder : {":/Scriva/Components", ":/Scriva/Screens", ":/Scriva/Shell", ":/Scriva/Proxy"}) {
        QDirIterator files(QString::fromLatin1(folder), {QStringLiteral("*.qml")});
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            for (const auto& match : entry.globalMatch(QString::fromUtf8(file.readAll()))) {
                const QString name = match.captured(1);
                read << name;
                EXPECT_GE(theme.metaObject()->indexOfProperty(name.toLatin1().constData()), 0)
                    << file.fileName().toStdString() << " reads Theme." << name.toStdString();
            }
        }
    }
    EXPECT_TRUE(read.contains(QStringLiteral("brand")) && read.contains(QStringLiteral("connected")))
        << "the screens' QML was not found";
    EXPECT_EQ(theme.property("brand").value<QColor>(), QColor::fromRgba(MyDesktopApp::seedColor));
}
