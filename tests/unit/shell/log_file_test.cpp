/*
 * Installs the log file in a temporary folder with small limits, logs far more than fits, then
 * reads the files back to check their names, sizes and line format. Installing comes first, since
 * only messages logged after it can reach the file.
 */
#include "log_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriva;

namespace {
Q_LOGGING_CATEGORY(lcLogTest, "scriva.logtest")
}

// Info and above, time-stamped, with the category; debug stays out; the
// files rotate at their size and the oldest goes.
TEST(LogFile, KeepsInfoAndAboveInAFewRotatedFiles) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("logs");
    ASSERT_TRUE(LogFile::install(folder, 2000, 3));
    EXPECT_EQ(LogFile::path(), QDir(folder).filePath("scriva.log"));

    qCDebug(lcLogTest) << "a debug line";
    // A line takes about 115 bytes, so a hundred need roughly 11,500, while three files of 2000
    // hold 6000. Rotation must therefore drop the earliest lines. noquote() keeps quotes off the
    // x's, which the pattern below does not allow for.
    for (int i = 0; i < 100; ++i) qCInfo(lcLogTest).noquote() << "line" << i << QString(60, QLatin1Char('x'));
    qCWarning(lcLogTest) << "the last line";

    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"scriva.1.log", "scriva.2.log", "scriva.log"}));
    const QRegularExpression shape(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|warning) scriva\.logtest: (line \d+ x{60}|the last line)$)");
    QString all;
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        EXPECT_LE(content.size(), 2000) << name.toStdString();
        // Matching whole lines also shows that rotation never cuts one in two.
        for (const QString& line : QString::fromUtf8(content).split('\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
        }
        all += QString::fromUtf8(content);
    }
    EXPECT_FALSE(all.contains("a debug line"));
    EXPECT_TRUE(all.contains("the last line"));
    EXPECT_FALSE(all.contains("line 0 ")) << "the oldest lines went with the oldest file";
}
