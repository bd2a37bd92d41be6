# The Linux program on a private Xvfb: the window as a window manager sees it
# (size, title, position on a split screen, fixed size, close requests, failed
# starts, a second start that hands over to the first), and the accessibility
# tree of the application loaded through the runtime.
find_package(X11 REQUIRED)

add_executable(host_x11 ${CMAKE_CURRENT_LIST_DIR}/host/scriva_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/x11_window.h ${CMAKE_CURRENT_LIST_DIR}/host/x11_window.cpp)
target_link_libraries(host_x11 PRIVATE scriva_test_support GTest::gtest X11::X11)
target_compile_definitions(host_x11 PRIVATE SCRIVA_PROGRAM="$<TARGET_FILE:scriva>")
add_dependencies(host_x11 scriva app)
scriva_set_warnings(host_x11)
add_test(NAME host_x11
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh --screens "2560x1024x24"
          $<TARGET_FILE:host_x11>)
set_tests_properties(host_x11 PROPERTIES LABELS x11 TIMEOUT 120)

add_executable(host_accessibility_x11 ${CMAKE_CURRENT_LIST_DIR}/host/accessibility_test.cpp)
target_link_libraries(host_accessibility_x11 PRIVATE scriva_native_plugins scriva_runtime
  scriva_test_support GTest::gtest Qt6::Quick)
set_target_properties(host_accessibility_x11 PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(host_accessibility_x11 app)
scriva_set_warnings(host_accessibility_x11)
add_test(NAME host_accessibility_x11
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh $<TARGET_FILE:host_accessibility_x11>)
set_tests_properties(host_accessibility_x11 PROPERTIES LABELS x11 TIMEOUT 60
  ENVIRONMENT "SCRIVA_TEST_GUI=1")
