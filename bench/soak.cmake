# bench/soak/run.sh [texts]: exactly-once delivery under mixed network faults.
# soak_relay is the relay under test, in a process of its own so that its
# memory and descriptors can be read; bench_soak plays the phone and the network.
add_executable(soak_relay ${CMAKE_CURRENT_LIST_DIR}/soak/soak_relay.cpp)
target_link_libraries(soak_relay PRIVATE scriva_relay)
scriva_set_warnings(soak_relay)
add_executable(bench_soak ${CMAKE_CURRENT_LIST_DIR}/soak/soak_bench.cpp)
target_link_libraries(bench_soak PRIVATE scriva_test_support)
scriva_set_warnings(bench_soak)
add_dependencies(bench_soak soak_relay)
