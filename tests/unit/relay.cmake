# The relay's memory of the last texts taken.
scriva_add_test(NAME unit_relay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/relay/recent_texts_test.cpp
  LIBS scriva_relay
  LABELS unit)
