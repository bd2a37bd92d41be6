# bench/scale/run.sh [desktops] [window-seconds]: many connected desktops on
# one database, polling and then streaming; the database's load and what it
# means against a hosted database's limits.
add_executable(bench_scale ${CMAKE_CURRENT_LIST_DIR}/scale/scale_bench.cpp)
target_link_libraries(bench_scale PRIVATE scriva_home_session scriva_recording_keyboard scriva_test_support)
scriva_set_warnings(bench_scale)
