# The Windows keyboard layer (user32) built with MinGW and run under Wine.
scriva_add_wine_test(NAME keyboard_wine
  PROJECT ${CMAKE_CURRENT_LIST_DIR}/keyboard
  EXECUTABLE keyboard_win32_test.exe
  TIMEOUT 90)
