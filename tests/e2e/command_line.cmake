# The program asked only for its version or its help answers and exits 0,
# before it looks for a display.
if(TARGET scriva)
  add_test(NAME e2e_command_line
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/command_line/check.sh $<TARGET_FILE:scriva> ${PROJECT_VERSION})
  set_tests_properties(e2e_command_line PROPERTIES LABELS e2e TIMEOUT 30)
endif()
