# scriva_add_test(NAME name SOURCES ... LIBS ... LABELS ... [FIXTURES ...] [ENVIRONMENT ...] [TIMEOUT s])
# Builds one GoogleTest executable and registers it with CTest under the given
# labels (unit, integration, x11, wine, e2e). FIXTURES names CTest fixtures the
# test requires, such as the session database server.
# scriva_unit_integration_tests builds just the tests the sanitizer run needs.
if(NOT TARGET scriva_unit_integration_tests)
  add_custom_target(scriva_unit_integration_tests)
endif()

function(scriva_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES;ENVIRONMENT;ARGS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} scriva_test_support GTest::gtest)
  scriva_set_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  if("unit" IN_LIST T_LABELS OR "integration" IN_LIST T_LABELS)
    add_dependencies(scriva_unit_integration_tests ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_FIXTURES)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    if("session_database" IN_LIST T_FIXTURES)
      list(APPEND T_ENVIRONMENT "SCRIVA_TEST_RTDB_STATE=${SCRIVA_TEST_RTDB_STATE}")
    endif()
  endif()
  if(T_ENVIRONMENT)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()

# scriva_add_wine_test(NAME name PROJECT dir EXECUTABLE file.exe [TIMEOUT s])
# Builds the CMake project in dir with MinGW (the main build is native) and
# runs its test executable under Wine on a private Xvfb. Wine tests take the
# shared Wine prefix one at a time: its runner stops the prefix's wineserver.
function(scriva_add_wine_test)
  cmake_parse_arguments(W "" "NAME;PROJECT;EXECUTABLE;TIMEOUT" "" ${ARGN})
  find_program(SCRIVA_MINGW_CXX x86_64-w64-mingw32-g++-posix)
  if(NOT SCRIVA_MINGW_CXX)
    message(WARNING "MinGW not found: ${W_NAME} is left out (scripts/setup.sh installs it)")
    return()
  endif()
  include(ExternalProject)
  set(dir ${CMAKE_BINARY_DIR}/${W_NAME}_mingw)
  ExternalProject_Add(${W_NAME}_mingw
    SOURCE_DIR ${W_PROJECT}
    BINARY_DIR ${dir}
    CMAKE_ARGS
      -G Ninja
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw64.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DSCRIVA_SOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DSCRIVA_WERROR=${SCRIVA_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${dir} -j 1
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${dir}/${W_EXECUTABLE})
  add_test(NAME ${W_NAME}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fixtures/wine/with-wine.sh ${dir}/${W_EXECUTABLE})
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 120)
  endif()
  set_tests_properties(${W_NAME} PROPERTIES LABELS wine TIMEOUT ${W_TIMEOUT}
    RESOURCE_LOCK scriva_wine_prefix)
endfunction()
