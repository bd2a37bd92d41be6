# bench/startup: time to the first frame and memory after ten seconds of
# build/bin/scriva on Xvfb, software against OpenGL scene graph, and the real
# Scriva.exe under Wine when its deployed folder is given. Run with
# bench/startup/run.sh BUILD_DIR [RUNS] [WINDOWS_FOLDER], or the target
# run_bench_startup. Not a test.
if(TARGET scriva AND NOT WIN32)
  add_executable(scriva_bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup/startup_bench.cpp)
  target_link_libraries(scriva_bench_startup PRIVATE Qt6::Core)
  target_compile_definitions(scriva_bench_startup PRIVATE SCRIVA_PROGRAM="$<TARGET_FILE:scriva>"
    SCRIVA_WINE="/usr/lib/wine/wine64" SCRIVA_WINESERVER="/usr/lib/wine/wineserver")
  add_dependencies(scriva_bench_startup scriva app)
  scriva_set_warnings(scriva_bench_startup)
  add_custom_target(run_bench_startup
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/startup/run.sh ${CMAKE_BINARY_DIR}
    DEPENDS scriva_bench_startup
    USES_TERMINAL)
endif()
