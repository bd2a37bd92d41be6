// The application library's entry point, which the runtime looks up as
// "scriva_app_main" when it loads the library.
#include "background_task.h"
#include "engine.h"
#include "log_file.h"
#include "main.h"
#include "platform_services.h"
#include "shell_log.h"

#if defined(_WIN32)
#define SCRIVA_APP_EXPORT __declspec(dllexport)
#else
#define SCRIVA_APP_EXPORT __attribute__((visibility("default")))
#endif

extern "C" SCRIVA_APP_EXPORT void scriva_app_main(scriva::runtime::QtEngine* engine) {
    scriva::startLog();
    scriva::registerPlatformServices();
    scriva::startInBackground(lcShell(), "Start-up", scriva::main(*engine));
}
