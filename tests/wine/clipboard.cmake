# The Windows clipboard paste, built with MinGW and run under Wine.
scriva_add_wine_test(NAME clipboard_wine
  PROJECT ${CMAKE_CURRENT_LIST_DIR}/clipboard
  EXECUTABLE clipboard_paste_win32_test.exe
  TIMEOUT 120)
