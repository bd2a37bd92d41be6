# The real Scriva.exe under Wine (label windows): the deployed folder and the
# installer that scripts/windows/check.sh makes with the Qt cache. Off unless
# SCRIVA_WINDOWS_TESTS is on, since the Qt cache takes about an hour to build the first
# time; check.sh turns it on.
option(SCRIVA_WINDOWS_TESTS "Run the real Windows program under Wine (needs scripts/windows/check.sh)" OFF)
set(SCRIVA_WINDOWS_BUILD ${CMAKE_SOURCE_DIR}/build-windows CACHE PATH "The windows-mingw build folder")
if(NOT SCRIVA_WINDOWS_TESTS)
  message(STATUS "Label windows: off. bash scripts/windows/check.sh builds the Qt cache, "
    "the Windows program and its installer, and runs it")
elseif(TARGET scriva-phone)
  find_package(X11 REQUIRED)
  include(ExternalProject)
  set(_probe_dir ${CMAKE_BINARY_DIR}/windows_probe_mingw)
  ExternalProject_Add(windows_probe_mingw
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/probe
    BINARY_DIR ${_probe_dir}
    CMAKE_ARGS -G Ninja -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw64.cmake
      -DCMAKE_BUILD_TYPE=Release -DSCRIVA_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DSCRIVA_WERROR=${SCRIVA_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${_probe_dir}/scriva_probe.exe)

  add_executable(scriva_windows_test ${CMAKE_CURRENT_LIST_DIR}/scriva_windows_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/x11/host/x11_window.h ${CMAKE_CURRENT_SOURCE_DIR}/x11/host/x11_window.cpp)
  target_include_directories(scriva_windows_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/x11/host
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/support)
  target_link_libraries(scriva_windows_test PRIVATE scriva_test_support GTest::gtest X11::X11 Qt6::Gui)
  target_compile_definitions(scriva_windows_test PRIVATE
    SCRIVA_WINDOWS_DEPLOYED="${SCRIVA_WINDOWS_BUILD}/deploy"
    SCRIVA_WINDOWS_INSTALLER="${SCRIVA_WINDOWS_BUILD}/Scriva-${PROJECT_VERSION}-setup.exe"
    SCRIVA_PROBE="${_probe_dir}/scriva_probe.exe"
    SCRIVA_PHONE="$<TARGET_FILE:scriva-phone>"
    SCRIVA_WINE="/usr/lib/wine/wine64" SCRIVA_WINESERVER="/usr/lib/wine/wineserver")
  add_dependencies(scriva_windows_test scriva-phone windows_probe_mingw)
  scriva_set_warnings(scriva_windows_test)
  add_test(NAME windows_scriva
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh $<TARGET_FILE:scriva_windows_test>)
  set_tests_properties(windows_scriva PROPERTIES LABELS windows TIMEOUT 900 FIXTURES_REQUIRED session_database
    ENVIRONMENT "SCRIVA_TEST_GUI=1;SCRIVA_TEST_RTDB_STATE=${SCRIVA_TEST_RTDB_STATE}")
endif()
