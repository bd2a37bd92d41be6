# How routines wait: on an object that may go meanwhile, and for a bounded time.
scriva_add_test(NAME unit_async
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/async/guarded_test.cpp
  LIBS scriva_async
  LABELS unit)
