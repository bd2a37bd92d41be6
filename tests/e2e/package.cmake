# The Debian package, made as a user would make it (cpack -G DEB in the build
# folder), unpacked into a folder and its /usr/bin/scriva run from there.
if(TARGET scriva AND NOT WIN32)
  add_test(NAME e2e_debian_package
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package/check.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(e2e_debian_package PROPERTIES LABELS e2e TIMEOUT 300)
endif()
