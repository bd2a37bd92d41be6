# The Win32 host (host/win32) built with MinGW against a test runtime and run
# under Wine on a private Xvfb: window creation and messages, the DPI table,
# the theme from the registry, the window manager's Win32 window control,
# resources, and Scriva.exe's arguments, plug-in order and exit codes.
# A separate CMake project, since the main build is native.
find_program(SCRIVA_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT SCRIVA_MINGW_CXX)
  message(WARNING "MinGW not found: the host's Wine tests are left out (scripts/setup.sh installs it)")
  return()
endif()

include(ExternalProject)
set(_host_win32_dir ${CMAKE_BINARY_DIR}/host_win32)
ExternalProject_Add(host_win32
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/host
  BINARY_DIR ${_host_win32_dir}
  CMAKE_ARGS
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DSCRIVA_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DSCRIVA_WERROR=${SCRIVA_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${_host_win32_dir} -j 1
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_host_win32_dir}/host_tests.exe ${_host_win32_dir}/Scriva.exe)

add_test(NAME host_wine
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/wine/with-wine.sh ${_host_win32_dir}/host_tests.exe)
# A screen big enough for the window at 144 DPI (1920 x 1080 at 15, 15); the
# recording dwmapi.dll beside the tests comes before Wine's own.
set_tests_properties(host_wine PROPERTIES LABELS wine TIMEOUT 120
  ENVIRONMENT "WINE_XVFB_SCREENS=2560x1600x24;WINEDLLOVERRIDES=mscoree,mshtml=\\;dwmapi=n,b"
  RESOURCE_LOCK scriva_wine_prefix)
