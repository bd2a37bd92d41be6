# The proxy login in Windows Credential Manager (Qt-free), built with MinGW
# and run under Wine against Wine's own credential calls.
scriva_add_wine_test(NAME proxy_wine
  PROJECT ${CMAKE_CURRENT_LIST_DIR}/proxy
  EXECUTABLE credential_manager_win32_test.exe
  TIMEOUT 90)
