# Scriva on the desktop outside its window: the tray's menu actions and start
# at login (the XDG autostart entry), with the tray icon itself faked.
scriva_add_test(NAME desktop_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop/desktop_test.cpp
  LIBS scriva_desktop
  LABELS unit
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SCRIVA_TEST_GUI=1"
  TIMEOUT 60)
