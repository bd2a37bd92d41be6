# The session database server's conditional requests (ETag, if-match), run by
# Node's own test runner against a server of its own on a free port.
find_program(SCRIVA_NODE node)
if(SCRIVA_NODE)
  add_test(NAME integration_rtdb_conditional
    COMMAND ${SCRIVA_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/rtdb/conditional_requests.test.js)
  set_tests_properties(integration_rtdb_conditional PROPERTIES LABELS integration TIMEOUT 120)
else()
  message(WARNING "node not found: integration_rtdb_conditional is left out (scripts/setup.sh installs it)")
endif()
