# The Debian package: `cpack -G DEB` in the build folder makes
# scriva_<version>_amd64.deb. The program and its libraries live in
# /usr/lib/scriva (the host finds data/app.so beside its real path), with
# /usr/bin/scriva a link to it; a desktop entry and the icon in the hicolor
# sizes; the configuration in /etc/scriva/scriva.json (an example is in
# /usr/share/doc/scriva). Dependencies: what dpkg-shlibdeps finds in the
# binaries, plus the QML modules the screens import.
include(GNUInstallDirs)
set(_private lib/scriva)
set_target_properties(scriva scriva_runtime scriva_plugin_interfaces scriva_connectivity_plugin
  scriva_screen_info_plugin scriva_window_manager_plugin PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(app PROPERTIES INSTALL_RPATH "$ORIGIN/..")
install(TARGETS scriva RUNTIME DESTINATION ${_private})
install(TARGETS scriva_runtime scriva_plugin_interfaces scriva_connectivity_plugin
  scriva_screen_info_plugin scriva_window_manager_plugin LIBRARY DESTINATION ${_private})
install(TARGETS app LIBRARY DESTINATION ${_private}/data)

# /usr/bin/scriva -> ../lib/scriva/scriva
file(CREATE_LINK ../${_private}/scriva ${CMAKE_CURRENT_BINARY_DIR}/scriva-link SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/scriva-link DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME scriva)

add_executable(scriva-icon-sizes ${CMAKE_CURRENT_LIST_DIR}/icon_sizes.cpp)
target_link_libraries(scriva-icon-sizes PRIVATE Qt6::Gui)
scriva_set_warnings(scriva-icon-sizes)
set(_icons ${CMAKE_CURRENT_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${_icons}/256x256/apps/scriva.png
  COMMAND scriva-icon-sizes ${CMAKE_SOURCE_DIR}/app/assets/logo.png ${_icons}
  DEPENDS scriva-icon-sizes ${CMAKE_SOURCE_DIR}/app/assets/logo.png)
add_custom_target(scriva_icons ALL DEPENDS ${_icons}/256x256/apps/scriva.png)
install(DIRECTORY ${_icons}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/scriva.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/host/win32/deploy/scriva.example.json
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/scriva)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scriva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tarvena)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Types what you dictate in the Dicto phone app into the focused window")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvena Solutions Pvt. Ltd.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qt6-qpa-plugins")
# Devanagari and emoji in the screens.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-color-emoji")
include(CPack)
