# The windowed program end to end: build/bin/scriva on a private Xvfb with the
# session database, the phone simulator and an xterm that receives the text,
# driven by real X input. Sign-in, typing, the phone's state, logout, close
# requests, a second start (restoring a window that twm minimised), and a
# start without network (in an empty network
# namespace, where the machine allows one).
if(TARGET scriva AND TARGET scriva-phone)
  find_package(X11 REQUIRED)
  add_executable(scriva_e2e ${CMAKE_CURRENT_LIST_DIR}/scriva/scriva_e2e_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/x11/host/x11_window.h ${CMAKE_CURRENT_SOURCE_DIR}/x11/host/x11_window.cpp)
  target_include_directories(scriva_e2e PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/x11/host
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/support)
  target_link_libraries(scriva_e2e PRIVATE scriva_test_support GTest::gtest X11::X11 Qt6::Gui)
  target_compile_definitions(scriva_e2e PRIVATE SCRIVA_PROGRAM="$<TARGET_FILE:scriva>"
    SCRIVA_PHONE="$<TARGET_FILE:scriva-phone>" SCRIVA_TWMRC="${CMAKE_SOURCE_DIR}/tests/fixtures/x11/twmrc")
  add_dependencies(scriva_e2e scriva app scriva-phone)
  scriva_set_warnings(scriva_e2e)
  add_test(NAME e2e_scriva
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh $<TARGET_FILE:scriva_e2e>
      --gtest_filter=-*Tray*)
  # The tray on a display of its own: a copy killed by an earlier test can
  # leave the spare keycodes mapped, and the tray would show that instead.
  add_test(NAME e2e_tray
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/x11/with-xvfb.sh $<TARGET_FILE:scriva_e2e>
      --gtest_filter=*Tray*)
  set_tests_properties(e2e_scriva e2e_tray PROPERTIES LABELS e2e TIMEOUT 300 FIXTURES_REQUIRED session_database
    ENVIRONMENT "SCRIVA_TEST_GUI=1;SCRIVA_TEST_RTDB_STATE=${SCRIVA_TEST_RTDB_STATE}")
endif()
