# scriva_add_qml_module(target URI uri [QML_FILES ...] [SINGLETONS ...]
#                       [SOURCES ...] [DEPENDENCIES ...])
# Makes the static library target the backing target of a QML module whose
# files lie at the root of the resources under the module's path: qml/X.qml
# is qrc:/Scriva/Screens/X.qml for Scriva.Screens (Qt 6.4 has no
# loadFromModule, so screens are loaded by those URLs; the engines find the
# modules there through findScrivaQmlModules, app/components/qml_modules.h).
# SINGLETONS are QML files that are singletons (pragma Singleton).
#
# With the tests, it adds the CTest test qmllint_<target> (label unit): qmllint
# over the module's QML files with the built modules' import path, failing on
# any warning, the informational categories included.
function(scriva_add_qml_module target)
  cmake_parse_arguments(M "" "URI" "QML_FILES;SINGLETONS;SOURCES;DEPENDENCIES" ${ARGN})
  # Their C++ types use Qt Quick's value types (color, font...): tools that read
  # the module's type description need that module too.
  list(APPEND M_DEPENDENCIES QtQuick)
  set(files ${M_QML_FILES} ${M_SINGLETONS})
  foreach(file ${files})
    get_filename_component(name ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
  endforeach()
  if(M_SINGLETONS)
    set_source_files_properties(${M_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endif()
  set(extra)
  if(files)
    list(APPEND extra QML_FILES ${files})
  endif()
  if(M_SOURCES)
    list(APPEND extra SOURCES ${M_SOURCES})
  endif()
  if(M_DEPENDENCIES)
    list(APPEND extra DEPENDENCIES ${M_DEPENDENCIES})
  endif()
  qt_add_qml_module(${target} URI ${M_URI} VERSION 1.0 RESOURCE_PREFIX / ${extra})
  # The C++ that qmlcachegen writes (for each file, and its loader) is built
  # with the target's warnings but is not ours to keep free of them (6.4's
  # shadows its own parameters and dereferences a possibly null pointer).
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/${target}_qmlcache_loader.cpp)
  foreach(file ${files})
    get_filename_component(name ${file} NAME_WE)
    list(APPEND generated ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/${target}_qml/${name}_qml.cpp)
  endforeach()
  set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS -w)

  if(SCRIVA_BUILD_TESTS AND files)
    # As the module's own ${target}_qmllint target runs it (the resource files
    # map each source file to its place in the module), with every category
    # that would only inform made a warning.
    add_test(NAME qmllint_${target}
      COMMAND Qt6::qmllint --bare
        -I ${QT_QML_OUTPUT_DIRECTORY} -I ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}
        "--resource;$<JOIN:$<TARGET_PROPERTY:${target},_qt_generated_qrc_files>,;--resource;>"
        --unused-imports warning --multiline-strings warning
        ${files}
      COMMAND_EXPAND_LISTS
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(qmllint_${target} PROPERTIES LABELS unit TIMEOUT 60)
  endif()
endfunction()
