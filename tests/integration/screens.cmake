# The screens on an offscreen window (software scene graph): splash, login and
# home, their logic and what they draw, and the theme entries their QML reads.
# Login lookups go to the session database.
scriva_add_test(NAME integration_screens
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screens/screen_window.h
    ${CMAKE_CURRENT_LIST_DIR}/screens/splash_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens/login_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens/home_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens/navigation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens/theme_test.cpp
  LIBS scriva_shell scriva_qml_modules scriva_recording_keyboard Qt6::Test
  LABELS integration
  FIXTURES session_database
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SCRIVA_TEST_GUI=1;QT_QUICK_BACKEND=software;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/screens/lsan.supp:fast_unwind_on_malloc=0"
  TIMEOUT 180)
target_include_directories(integration_screens PRIVATE ${CMAKE_CURRENT_LIST_DIR}/screens
  ${CMAKE_CURRENT_LIST_DIR}/home)
target_link_libraries(integration_screens PRIVATE scriva_assets)
