# The house the includes draw: no circle between subsystems, no arrow back up.
add_test(NAME unit_include_graph COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/include_graph.py ${CMAKE_SOURCE_DIR})
set_tests_properties(unit_include_graph PROPERTIES LABELS unit TIMEOUT 60)
