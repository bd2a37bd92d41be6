scriva_add_test(NAME unit_session
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/session/session_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session/configuration_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session/preferences_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session/event_stream_test.cpp
  LIBS scriva_session scriva_app_identity
  LABELS unit)
