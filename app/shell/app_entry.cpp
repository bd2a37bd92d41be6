// The application library's entry point, which the runtime looks up as
// "scriva_app_main" when it loads the library.
#include "engine.h"
#include "log_file.h"
#include "main.h"
#include "platform_services.h"

// The screens library, once it provides scriva::registerScreens, adds its
// screens over the shell's stand-in SplashScreen.
#if __has_include("register_screens.h")
#include "register_screens.h"
#define SCRIVA_HAVE_SCREENS 1
#endif

#if defined(_WIN32)
#define SCRIVA_APP_EXPORT __declspec(dllexport)
#else
#define SCRIVA_APP_EXPORT __attribute__((visibility("default")))
#endif

extern "C" SCRIVA_APP_EXPORT void scriva_app_main(scriva::runtime::QtEngine* engine) {
    scriva::startLog();
    scriva::registerPlatformServices();
    // Runs on by itself from the first wait on; the task handle is not needed.
#if SCRIVA_HAVE_SCREENS
    scriva::main(*engine, &scriva::registerScreens);
#else
    scriva::main(*engine);
#endif
}
