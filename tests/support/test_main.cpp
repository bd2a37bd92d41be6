// GoogleTest inside a Qt application, so that tests can run event loops and
// coroutines. A GUI application where a display (or QT_QPA_PLATFORM) is set.
#include <QCoreApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QCoreApplication> app;
    const bool gui = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                     !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (gui && qEnvironmentVariableIsSet("SCRIVA_TEST_GUI")) {
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
