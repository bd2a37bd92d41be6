# Keyboard output: the typing routine, the text safety filter, and the Windows
# keyboard (layout guard and SendInput events) over a fake of user32, and the
# recording keyboard that screen tests use.
scriva_add_test(NAME keyboard_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/keyboard/typing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard/typing_control_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard/text_safety_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard/paste_shortcut_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard/windows_keyboard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard/linux_unavailable_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard/recording_keyboard_test.cpp
  LIBS scriva_keyboard scriva_recording_keyboard
  LABELS unit
  TIMEOUT 60)
