scriva_add_test(NAME unit_localization
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/localization/localization_test.cpp
  LIBS scriva_localization
  LABELS unit)
target_compile_definitions(unit_localization PRIVATE SCRIVA_QML_DIR="${PROJECT_SOURCE_DIR}/app")
