scriva_add_test(NAME integration_relay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/relay/text_relay_test.cpp
  LIBS scriva_relay scriva_recording_keyboard
  LABELS integration
  FIXTURES session_database)
scriva_add_test(NAME integration_relay_faults
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/relay/relay_faults_test.cpp
  LIBS scriva_relay scriva_recording_keyboard
  LABELS integration
  FIXTURES session_database
  TIMEOUT 900)
