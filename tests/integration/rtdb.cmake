# The session database server's conditional requests (ETag, if-match) and its
# event streams (GET with Accept: text/event-stream), run by Node's own test
# runner against servers of their own on free ports.
find_program(SCRIVA_NODE node)
if(SCRIVA_NODE)
  add_test(NAME integration_rtdb_conditional
    COMMAND ${SCRIVA_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/rtdb/conditional_requests.test.js)
  add_test(NAME integration_rtdb_event_stream
    COMMAND ${SCRIVA_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/rtdb/event_stream.test.js)
  set_tests_properties(integration_rtdb_conditional integration_rtdb_event_stream
    PROPERTIES LABELS integration TIMEOUT 120)
else()
  message(WARNING "node not found: the integration_rtdb tests are left out (scripts/setup.sh installs it)")
endif()
