# bench/footprint: CPU (% of one core), private memory (RssAnon) and resident
# memory (with its file-backed part) of build/bin/scriva over a span in each
# state of the home screen (disconnected; connected, minimised and polling;
# connected and visible with the pulse), against the local session database
# with the phone simulator, on Xvfb with a window manager. Beside each figure,
# the same state with the animations left running while the window is
# minimised. Run with bench/footprint/run.sh BUILD_DIR [SECONDS]
# [BASELINE_BUILD_DIR] (a baseline build is measured in the same run and
# printed under it), or the target run_bench_footprint. Not a test.
if(TARGET scriva AND TARGET scriva-phone AND NOT WIN32)
  add_custom_target(run_bench_footprint
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/footprint/run.sh ${CMAKE_BINARY_DIR}
    DEPENDS scriva app scriva-phone
    USES_TERMINAL)
endif()
