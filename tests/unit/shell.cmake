# The application shell's pure parts and the plug-ins that run without a
# display: centring, the theme, the runtime's path resolution, the Firebase
# options check, connectivity (with an empty network namespace), and the lock
# and socket that keep a second copy of the program from running, and the
# log file.
scriva_add_test(NAME shell_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/shell/centring_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell/color_scheme_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell/project_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell/firebase_options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell/connectivity_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell/single_instance_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell/log_file_test.cpp
  LIBS scriva_shell scriva_firebase_core_plugin scriva_connectivity_plugin
  LABELS unit
  TIMEOUT 60)

# The accessibility wrapper on an offscreen Qt Quick window.
scriva_add_test(NAME shell_quick_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/accessibility_wrapper_test.cpp
  LIBS scriva_shell scriva_shellplugin
  LABELS unit
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SCRIVA_TEST_GUI=1;QT_QUICK_BACKEND=software"
  TIMEOUT 60)
