# The Qt-free Win32 host as a static library, shared by the Windows build
# (host/win32/CMakeLists.txt, with the Qt runtime) and the MinGW build under
# Wine (tests/wine/host, with a test runtime). The runtime, and the four
# plug-in registration entry points, come from whoever links it.
set(SCRIVA_HOST_WIN32_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(_scriva_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

add_library(scriva_host_win32 STATIC
  ${SCRIVA_HOST_WIN32_DIR}/win32_window.h ${SCRIVA_HOST_WIN32_DIR}/win32_window.cpp
  ${SCRIVA_HOST_WIN32_DIR}/host_window.h ${SCRIVA_HOST_WIN32_DIR}/host_window.cpp
  ${SCRIVA_HOST_WIN32_DIR}/system_theme.h ${SCRIVA_HOST_WIN32_DIR}/system_theme.cpp
  ${SCRIVA_HOST_WIN32_DIR}/utils.h ${SCRIVA_HOST_WIN32_DIR}/utils.cpp
  ${_scriva_root}/host/native_plugins.h ${_scriva_root}/host/native_plugins.cpp
  ${_scriva_root}/host/command_line.h ${_scriva_root}/host/command_line.cpp)
target_include_directories(scriva_host_win32 PUBLIC
  ${SCRIVA_HOST_WIN32_DIR} ${_scriva_root}/host ${_scriva_root}/runtime ${_scriva_root}/plugins)
target_compile_definitions(scriva_host_win32 PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# The version --version prints: the project's, also where this file is
# included by another project (the Wine tests).
file(STRINGS ${_scriva_root}/CMakeLists.txt _scriva_project REGEX "^project\\(Scriva VERSION ")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" _scriva_version "${_scriva_project}")
target_compile_definitions(scriva_host_win32 PRIVATE SCRIVA_VERSION="${_scriva_version}")
target_link_libraries(scriva_host_win32 PUBLIC dwmapi shell32 ole32)

# The executable's resources: icon 101, manifest, version block.
set(SCRIVA_HOST_WIN32_RESOURCES ${SCRIVA_HOST_WIN32_DIR}/resources/scriva.rc)
set(SCRIVA_HOST_WIN32_RESOURCE_INCLUDES ${SCRIVA_HOST_WIN32_DIR}/resources ${_scriva_root}/app/assets)
