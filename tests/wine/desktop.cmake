# Start at login on Windows (the Run key and Task Manager's switch), built
# with MinGW and run under Wine; the registry is read back with reg.exe.
scriva_add_wine_test(NAME desktop_wine
  PROJECT ${CMAKE_CURRENT_LIST_DIR}/desktop
  EXECUTABLE start_at_login_win32_test.exe
  TIMEOUT 90)
