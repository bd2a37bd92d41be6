// The Linux program: a Qt host around the same view and plug-ins as the
// Windows host. Exit code 0 after the window was closed, 1 when it cannot be
// created; --version and --help print and exit 0 without a display, unusable
// arguments exit 2. SCRIVA_STARTUP_TRACE=1 prints when the first frame reaches the
// screen (for the start-up benchmark).
#include "command_line.h"
#include "linux_host_window.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    if (const auto answer = scriva::host::informationAsked({argv + 1, argv + argc})) {
        std::fputs(answer->text.c_str(), answer->exitCode == 0 ? stdout : stderr);
        return answer->exitCode;
    }
    // Widgets only for the tray icon's XEmbed fall-back and its menu.
    QApplication application(argc, argv);

    scriva::runtime::ProjectSettings settings;
    settings.assetsPath = "data/assets";
    settings.icuDataPath = "data/icudtl.dat";
    settings.appLibraryPath = "data/app.so";
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        settings.entrypointArguments.push_back(arguments[i].toStdString());
    }

    LinuxHostWindow window(settings);
    if (qEnvironmentVariableIntValue("SCRIVA_STARTUP_TRACE") == 1) {
        window.OnFirstVisibleFrame([] {
            std::fprintf(stderr, "scriva-trace: first-visible-frame\n");
            std::fflush(stderr);
        });
    }
    if (!window.Open(QStringLiteral("Scriva"), QPoint(10, 10), QSize(1280, 720))) return 1;
    return application.exec();
}
