# bench/typing: LinuxUtils against `xdotool type` into xterm, the Qt text
# window, a GTK text view through IBus (Hindi InScript), a starved and a
# stopped xterm, on Xvfb. Run with bench/typing/run.sh BUILD_DIR, or the
# target run_bench_typing. Not a test.
if(TARGET scriva_typing_targets AND TARGET scriva_text_window)
  add_executable(scriva_bench_typing ${CMAKE_CURRENT_LIST_DIR}/typing/typing_bench.cpp)
  target_link_libraries(scriva_bench_typing PRIVATE scriva_keyboard scriva_typing_targets)
  target_compile_definitions(scriva_bench_typing PRIVATE SCRIVA_TEXT_WINDOW="$<TARGET_FILE:scriva_text_window>")
  add_dependencies(scriva_bench_typing scriva_text_window)
  scriva_set_warnings(scriva_bench_typing)
  add_custom_target(run_bench_typing
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/typing/run.sh ${CMAKE_BINARY_DIR}
    DEPENDS scriva_bench_typing
    USES_TERMINAL)
endif()
