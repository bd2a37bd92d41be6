scriva_add_test(NAME integration_home_relay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/home/home_relay_test.cpp
  LIBS scriva_screens scriva_recording_keyboard
  LABELS integration
  FIXTURES session_database)
target_include_directories(integration_home_relay PRIVATE ${CMAKE_CURRENT_LIST_DIR}/home)
scriva_add_test(NAME integration_home_faults
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/home/home_faults_test.cpp
  LIBS scriva_screens scriva_recording_keyboard
  LABELS integration)
target_include_directories(integration_home_faults PRIVATE ${CMAKE_CURRENT_LIST_DIR}/home)
scriva_add_test(NAME integration_home_stream
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/home/home_stream_test.cpp
  LIBS scriva_screens scriva_recording_keyboard
  LABELS integration
  FIXTURES session_database)
target_include_directories(integration_home_stream PRIVATE ${CMAKE_CURRENT_LIST_DIR}/home)
