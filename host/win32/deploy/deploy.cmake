# `cmake --install <build> --prefix DIR` lays out the folder a Windows user
# runs Scriva from:
#   Scriva.exe, Scriva's own DLLs, data/app.so, qt.conf, scriva.example.json
#   the DLLs they import (Qt, the C++ runtime), found by walking the imports
#   plugins/  the Windows platform plug-in and the Schannel TLS back end
#   qml/      the QML modules the screens import
# The installer (installer.nsi) packs this folder.

set(_deploy ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS scriva RUNTIME DESTINATION .)
install(TARGETS scriva_runtime scriva_plugin_interfaces scriva_connectivity_plugin
  scriva_screen_info_plugin scriva_window_manager_plugin RUNTIME DESTINATION . LIBRARY DESTINATION .)
install(TARGETS app LIBRARY DESTINATION data)
install(FILES ${_deploy}/qt.conf ${_deploy}/scriva.example.json DESTINATION .)

# Qt's own files, wherever this Qt keeps them (the Qt cache, vcpkg).
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION plugins/platforms)
# HTTPS to the database: Windows' own TLS, else whichever back end this Qt has.
foreach(_tls Qt6::QSchannelBackendPlugin Qt6::QTlsBackendOpenSSLPlugin)
  if(TARGET ${_tls})
    install(FILES $<TARGET_FILE:${_tls}> DESTINATION plugins/tls)
    break()
  endif()
endforeach()
foreach(_module_plugin Qt6::qmlplugin Qt6::qtquick2plugin)  # qml/QtQml, qml/QtQuick
  install(DIRECTORY $<TARGET_FILE_DIR:${_module_plugin}> DESTINATION qml
    PATTERN "*.qmltypes" EXCLUDE)
endforeach()

# Every DLL the program loads, apart from Windows' own: found where the
# compiler and Qt keep them.
set(SCRIVA_DEPLOY_SEARCH_DIRS $<TARGET_FILE_DIR:Qt6::Core>)
if(MINGW)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE _libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
    OUTPUT_VARIABLE _winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_libstdcxx_dir "${_libstdcxx}" DIRECTORY)
  get_filename_component(_winpthread_dir "${_winpthread}" DIRECTORY)
  list(APPEND SCRIVA_DEPLOY_SEARCH_DIRS ${_libstdcxx_dir} ${_winpthread_dir})
  string(REPLACE "g++" "objdump" SCRIVA_DEPLOY_OBJDUMP "${CMAKE_CXX_COMPILER}")
  string(REGEX REPLACE "-posix$" "" SCRIVA_DEPLOY_OBJDUMP "${SCRIVA_DEPLOY_OBJDUMP}")
  set(SCRIVA_DEPLOY_STRIP ${CMAKE_STRIP})
endif()

install(CODE "
  set(SCRIVA_DEPLOY_SEARCH_DIRS \"${SCRIVA_DEPLOY_SEARCH_DIRS}\")
  set(SCRIVA_DEPLOY_OBJDUMP \"${SCRIVA_DEPLOY_OBJDUMP}\")
  set(SCRIVA_DEPLOY_STRIP \"${SCRIVA_DEPLOY_STRIP}\")
  include(\"${_deploy}/deploy_dlls.cmake\")
")
