/*
 * Checks that preferences are loaded once, shared, validated on reading and written through to
 * their file. Most tests use a fixture that swaps the store's backend for an INI file in a
 * temporary directory and counts how often it is opened; writeRaw() plants values behind the
 * store's back. The last tests drop that backend and use the real per-user store. They need a
 * process whose application has not been named, so the naming happens in child processes that this
 * binary starts from itself.
 */
#include "preferences.h"

#include "app_identity.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriva;
using scriva::test::run;

namespace {

// Points the store at an INI file of the test's own and counts loads.
class PreferencesTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without its
    // directory.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        useFile();
    }
    // The backend lambda holds a pointer to this fixture, so it has to be taken out before the
    // fixture is destroyed.
    void TearDown() override { PreferenceStore::setBackendForTesting({}); }

    QString path() const { return m_dir.filePath("prefs.ini"); }
    // Besides SetUp(), a test can call this again to have the store opened anew after the file was
    // changed from outside.
    void useFile() {
        PreferenceStore::setBackendForTesting([this] {
            ++loads;
            return std::make_unique<QSettings>(path(), QSettings::IniFormat);
        });
    }
    // The local QSettings writes its changes out when it is destroyed, so the value is in the file
    // once this returns.
    void writeRaw(const QString& key, const QVariant& value) {
        QSettings raw(path(), QSettings::IniFormat);
        raw.setValue(key, value);
    }

    QTemporaryDir m_dir;
    // Counts backend calls over the whole test; useFile() does not set it back to zero.
    int loads = 0;
};

}  // namespace

TEST_F(PreferencesTest, FirstRunHasNoNumberAndNoSpeed) {
    PreferenceStore* store = run(PreferenceStore::getInstance());
    EXPECT_EQ(savedMobileNumber(*store), std::nullopt);
    EXPECT_EQ(savedTypingSpeed(*store), std::nullopt);
}

// "12345/../x" is exactly ten characters long, so a check of length alone would let it through.
// "nan" and "inf" do convert to a double in Qt, so the speed has to be checked for being finite as
// well.
TEST_F(PreferencesTest, MalformedSavedValuesReadAsAbsent) {
    const struct {
        QVariant mobile;
        QVariant speed;
    } cases[] = {
        {"", "fast"},
        {"123", "nan"},
        {"12345/../x", "inf"},
        {"98765432101", QVariant()},
    };
    for (const auto& c : cases) {
        writeRaw(kUserMobileKey, c.mobile);
        // The last case has an invalid QVariant for its speed and writes none, so the file keeps
        // the "inf" of the case before.
        if (c.speed.isValid()) writeRaw(kTypingSpeedKey, c.speed);
        // getInstance() hands out the store it already has, so the backend is set again for this
        // case's values to be read.
        useFile();
        PreferenceStore* store = run(PreferenceStore::getInstance());
        EXPECT_EQ(savedMobileNumber(*store), std::nullopt) << c.mobile.toString().toStdString();
        EXPECT_EQ(savedTypingSpeed(*store), std::nullopt) << c.speed.toString().toStdString();
    }
}

TEST_F(PreferencesTest, FirstLoadIsSharedByRequestsMadeWhileItRuns) {
    PreferenceStore* first = nullptr;
    PreferenceStore* second = nullptr;
    // Both requests are made before the event loop gets a chance to finish the first load. The
    // futures are held in a and b while the continuations fill in the two pointers.
    auto a = PreferenceStore::getInstance().then([&](PreferenceStore* s) { first = s; });
    auto b = PreferenceStore::getInstance().then([&](PreferenceStore* s) { second = s; });
    // The continuations write to locals of this test, so it waits for both before going on.
    ASSERT_TRUE(scriva::test::spinUntil([&] { return first && second; }));
    EXPECT_EQ(first, second);
    EXPECT_EQ(run(PreferenceStore::getInstance()), first);
    // Three requests, one load: the two that overlapped and the one made afterwards share it.
    EXPECT_EQ(loads, 1);
}

TEST_F(PreferencesTest, FailedLoadFailsTheRequestAndTheNextLoadsAfresh) {
    bool failNext = true;
    PreferenceStore::setBackendForTesting([&]() -> std::unique_ptr<QSettings> {
        ++loads;
        // exchange() returns the old value and stores false, so the first load throws and the
        // second opens the file. That makes two loads, which shows that a failure is not
        // remembered.
        if (std::exchange(failNext, false)) throw PreferenceError("disk unavailable");
        return std::make_unique<QSettings>(path(), QSettings::IniFormat);
    });
    EXPECT_THROW(run(PreferenceStore::getInstance()), PreferenceError);
    EXPECT_NE(run(PreferenceStore::getInstance()), nullptr);
    EXPECT_EQ(loads, 2);
}

TEST_F(PreferencesTest, WritesChangeMemoryAtOnceAndReachTheFile) {
    PreferenceStore* store = run(PreferenceStore::getInstance());
    EXPECT_TRUE(store->setString(kUserMobileKey, "9876543210"));
    EXPECT_TRUE(store->setDouble(kTypingSpeedKey, 12));
    EXPECT_EQ(savedMobileNumber(*store), QString("9876543210"));
    EXPECT_EQ(savedTypingSpeed(*store), 12.0);
    {
        QSettings raw(path(), QSettings::IniFormat);
        // Looks through a second QSettings on the same path, so the value cannot come from the
        // store's own memory of it.
        EXPECT_EQ(raw.value(kUserMobileKey).toString(), "9876543210");
    }
    EXPECT_TRUE(store->remove(kUserMobileKey));
    EXPECT_EQ(savedMobileNumber(*store), std::nullopt);
    QSettings raw(path(), QSettings::IniFormat);
    // The key itself must be gone; an empty value left behind would fail here.
    EXPECT_FALSE(raw.contains(kUserMobileKey));
}

// A program that has not named itself would read a file named after its
// executable: it gets no store rather than a stray one.
TEST(PreferencesUnnamed, AnUnnamedProgramGetsNoStore) {
    // The test depends on nothing in this process having named the application. That is why
    // nameTheApplication() is called only in the child run below.
    ASSERT_TRUE(QCoreApplication::organizationName().isEmpty());
    PreferenceStore::setBackendForTesting({});
    EXPECT_THROW(run(PreferenceStore::getInstance()), PreferenceError);
}

// The real per-user store, across two runs of a process: the test runs this
// binary twice as a child, once to write and once to read.
TEST(PreferencesChild, WriteOrRead) {
    // The variable is both the switch and the instruction: unset in an ordinary run, "write" or
    // "read" when the parent test starts this binary.
    const QByteArray action = qgetenv("SCRIVA_PREFERENCES_CHILD");
    if (action.isEmpty()) GTEST_SKIP() << "runs only as a child of PreferencesAcrossRuns";
    nameTheApplication();  // as the program does at start
    PreferenceStore* store = run(PreferenceStore::getInstance());
    if (action == "write") {
        store->setString(kUserMobileKey, "9876543210");
        store->setDouble(kTypingSpeedKey, 7);
    } else {
        // The parent searches this line in the child's output, so its wording must match there. %g
        // prints 7.0 as "7", and a missing speed prints as 0.
        printf("mobile=%s speed=%g\n", qPrintable(savedMobileNumber(*store).value_or("none")),
               savedTypingSpeed(*store).value_or(0));
    }
}

TEST(PreferencesAcrossRuns, SurviveARestartOfTheProcess) {
    QTemporaryDir home;
    // Runs this binary again with the filter set to the one child test and returns what it
    // printed. The checks inside are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    auto child = [&](const char* action) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // On Linux, QSettings puts per-user files below this directory, so the children share a
        // store with each other and leave the user's own alone.
        env.insert("XDG_CONFIG_HOME", home.path());
        env.insert("SCRIVA_PREFERENCES_CHILD", action);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_filter=PreferencesChild.WriteOrRead"});
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // Reading first shows that the new home holds no number, so the later match can only come from
    // the write.
    EXPECT_FALSE(child("read").contains("mobile=9876543210"));
    child("write");
    EXPECT_TRUE(child("read").contains("mobile=9876543210 speed=7"));
    EXPECT_TRUE(QFile::exists(home.filePath("Tarvena/Scriva.conf")));
}
