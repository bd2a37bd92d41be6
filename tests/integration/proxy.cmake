# Proxy credentials: the session's requests through tinyproxy asking for a
# user name and password, the credential store's part (a fake store), and the
# dialog that asks the user, on an offscreen window.
scriva_add_test(NAME integration_proxy_credentials
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/proxy/tinyproxy.h ${CMAKE_CURRENT_LIST_DIR}/proxy/fake_store.h
    ${CMAKE_CURRENT_LIST_DIR}/proxy/proxy_credentials_test.cpp
  LIBS scriva_proxy scriva_session Qt6::Test
  LABELS integration
  FIXTURES session_database
  TIMEOUT 180)
target_include_directories(integration_proxy_credentials PRIVATE ${CMAKE_CURRENT_LIST_DIR}/proxy)
scriva_add_test(NAME integration_proxy_dialog
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/proxy/fake_store.h
    ${CMAKE_CURRENT_LIST_DIR}/proxy/proxy_dialog_test.cpp
  LIBS scriva_proxy scriva_shell scriva_qml_modules scriva_assets scriva_window_manager_plugin Qt6::Test
  LABELS integration
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SCRIVA_TEST_GUI=1;QT_QUICK_BACKEND=software"
  TIMEOUT 120)
target_include_directories(integration_proxy_dialog PRIVATE ${CMAKE_CURRENT_LIST_DIR}/proxy
  ${CMAKE_CURRENT_LIST_DIR}/screens)
