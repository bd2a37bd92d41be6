# The Windows keyboard layer (user32) built with MinGW and run under Wine on a
# private Xvfb. A separate CMake project, since the main build is native.
find_program(SCRIVA_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT SCRIVA_MINGW_CXX)
  message(WARNING "MinGW not found: the keyboard's Wine tests are left out (scripts/setup.sh installs it)")
  return()
endif()

include(ExternalProject)
set(_keyboard_win32_dir ${CMAKE_BINARY_DIR}/keyboard_win32)
ExternalProject_Add(keyboard_win32
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/keyboard
  BINARY_DIR ${_keyboard_win32_dir}
  CMAKE_ARGS
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DSCRIVA_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DSCRIVA_WERROR=${SCRIVA_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${_keyboard_win32_dir} -j 1
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_keyboard_win32_dir}/keyboard_win32_test.exe)

add_test(NAME keyboard_wine
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/wine/with-wine.sh ${_keyboard_win32_dir}/keyboard_win32_test.exe)
set_tests_properties(keyboard_wine PROPERTIES LABELS wine TIMEOUT 90
  RESOURCE_LOCK scriva_wine_prefix)  # the runner stops the shared prefix's wineserver
