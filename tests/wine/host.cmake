# The Win32 host (host/win32) built with MinGW against a test runtime and run
# under Wine: window creation and messages, the DPI table, the theme from the
# registry, the window manager's Win32 window control, resources, and
# Scriva.exe's arguments, plug-in order and exit codes.
scriva_add_wine_test(NAME host_wine
  PROJECT ${CMAKE_CURRENT_LIST_DIR}/host
  EXECUTABLE host_tests.exe)
if(TEST host_wine)
  # A screen big enough for the window at 144 DPI (1920 x 1080 at 15, 15); the
  # recording dwmapi.dll beside the tests comes before Wine's own.
  set_tests_properties(host_wine PROPERTIES
    ENVIRONMENT "WINE_XVFB_SCREENS=2560x1600x24;WINEDLLOVERRIDES=mscoree,mshtml=\\;dwmapi=n,b")
endif()
