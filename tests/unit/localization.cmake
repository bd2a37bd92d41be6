scriva_add_test(NAME unit_localization
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/localization/localization_test.cpp
  LIBS scriva_localization
  LABELS unit)
