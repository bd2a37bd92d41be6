# bench/relay/run.sh [texts] [window-seconds]: phone write -> first key latency,
# losses and wire cost, event stream and polling side by side.
add_executable(bench_relay ${CMAKE_CURRENT_LIST_DIR}/relay/relay_bench.cpp)
target_link_libraries(bench_relay PRIVATE scriva_home_session scriva_recording_keyboard scriva_test_support)
scriva_set_warnings(bench_relay)
