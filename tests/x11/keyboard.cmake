# LinuxUtils typing into real windows on a private Xvfb: xterm running
# `cat > file`, and a small Qt text window (also a target of bench/typing);
# and, with a real Indic input method (IBus, Hindi InScript) in between, into
# a GTK text view and xterm through XIM.
find_package(X11 REQUIRED)

add_executable(scriva_text_window ${CMAKE_CURRENT_LIST_DIR}/keyboard/text_window.cpp)
target_link_libraries(scriva_text_window PRIVATE Qt6::Gui)
scriva_set_warnings(scriva_text_window)

add_library(scriva_typing_targets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/keyboard/typing_targets.h
  ${CMAKE_CURRENT_LIST_DIR}/keyboard/typing_targets.cpp)
target_include_directories(scriva_typing_targets PUBLIC ${CMAKE_CURRENT_LIST_DIR}/keyboard)
target_link_libraries(scriva_typing_targets PUBLIC scriva_test_support Qt6::Core)
target_compile_definitions(scriva_typing_targets PRIVATE
  SCRIVA_GTK_TEXT_VIEW="${CMAKE_CURRENT_LIST_DIR}/keyboard/gtk_text_view.py")
scriva_set_warnings(scriva_typing_targets)

add_executable(scriva_typist_child ${CMAKE_CURRENT_LIST_DIR}/keyboard/typist_child.cpp)
target_link_libraries(scriva_typist_child PRIVATE scriva_keyboard Qt6::Core)
scriva_set_warnings(scriva_typist_child)

add_executable(keyboard_x11 ${CMAKE_CURRENT_LIST_DIR}/keyboard/x11_typing_test.cpp)
target_link_libraries(keyboard_x11 PRIVATE scriva_keyboard scriva_typing_targets scriva_test_support
  GTest::gtest X11::X11)
target_compile_definitions(keyboard_x11 PRIVATE SCRIVA_TEXT_WINDOW="$<TARGET_FILE:scriva_text_window>"
  SCRIVA_TYPIST_CHILD="$<TARGET_FILE:scriva_typist_child>")
add_dependencies(keyboard_x11 scriva_text_window scriva_typist_child)
scriva_set_warnings(keyboard_x11)
add_test(NAME keyboard_x11
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh $<TARGET_FILE:keyboard_x11>)
set_tests_properties(keyboard_x11 PROPERTIES LABELS x11 TIMEOUT 180)

add_executable(keyboard_ibus_x11 ${CMAKE_CURRENT_LIST_DIR}/keyboard/ibus_typing_test.cpp)
target_link_libraries(keyboard_ibus_x11 PRIVATE scriva_keyboard scriva_typing_targets scriva_test_support
  GTest::gtest)
scriva_set_warnings(keyboard_ibus_x11)
add_test(NAME keyboard_ibus_x11
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh
          bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-ibus.sh $<TARGET_FILE:keyboard_ibus_x11>)
set_tests_properties(keyboard_ibus_x11 PROPERTIES LABELS x11 TIMEOUT 180)

# The clipboard paster into real windows: xterm (Shift+Insert, from PRIMARY)
# and the Qt text window (its Ctrl+V pastes the clipboard), also under twm;
# a window that never reads; xclip as the program that held the selections.
add_executable(keyboard_paste_x11 ${CMAKE_CURRENT_LIST_DIR}/keyboard/x11_paste_test.cpp)
target_link_libraries(keyboard_paste_x11 PRIVATE scriva_keyboard scriva_typing_targets scriva_test_support
  GTest::gtest X11::X11)
target_compile_definitions(keyboard_paste_x11 PRIVATE SCRIVA_TEXT_WINDOW="$<TARGET_FILE:scriva_text_window>"
  SCRIVA_TWMRC="${CMAKE_SOURCE_DIR}/tests/fixtures/x11/twmrc")
add_dependencies(keyboard_paste_x11 scriva_text_window)
scriva_set_warnings(keyboard_paste_x11)
add_test(NAME keyboard_paste_x11
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh $<TARGET_FILE:keyboard_paste_x11>)
# A GUI application: the paster's answers to this program's own clipboard reads are tested too.
set_tests_properties(keyboard_paste_x11 PROPERTIES LABELS x11 TIMEOUT 300 ENVIRONMENT SCRIVA_TEST_GUI=1)
