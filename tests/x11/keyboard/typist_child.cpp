// A copy of the keyboard that types into whatever has the focus until it is
// killed: the x11 tests kill it mid-text to see what it leaves behind.
// Usage: scriva_typist_child (prints "typing" once it has begun)
#include "keyboard_output.h"
#include "linux_utils.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> typeForever(scriva::KeyboardOutput& keyboard) {
    const QString text = QString::fromUtf8("कुत्ता बिल्ली 😀 Hello ज्ञान 123 ");
    std::printf("typing\n");
    std::fflush(stdout);
    for (;;) co_await keyboard.typeText(text, 5);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    scriva::KeyboardOutput keyboard(std::make_unique<scriva::LinuxUtils>());
    if (keyboard.typingUnavailable()) return 1;
    QTimer::singleShot(0, [&] { typeForever(keyboard); });
    return app.exec();
}
