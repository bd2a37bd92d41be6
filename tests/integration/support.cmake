scriva_add_test(NAME integration_fault_proxy
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/support/fault_proxy_test.cpp
  LABELS integration
  FIXTURES session_database)
