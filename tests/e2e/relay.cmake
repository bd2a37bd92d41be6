# The text relay end to end: database server, phone simulator, scriva-relay
# and a real xterm on Xvfb (the demo's own scenario).
add_test(NAME e2e_relay_into_xterm
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh
          bash -c "bash '${CMAKE_SOURCE_DIR}/tools/demo/relay_demo.sh' '${CMAKE_BINARY_DIR}/bin' \"$(cat '${SCRIVA_TEST_RTDB_STATE}/url')\"")
set_tests_properties(e2e_relay_into_xterm PROPERTIES LABELS e2e TIMEOUT 120
  FIXTURES_REQUIRED session_database)
