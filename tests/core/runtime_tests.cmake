# Tests of Unicode, numbers, files, the main queue and the async runtime.
set(PB_CORE_RUNTIME_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/unicode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numbers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_queue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/async_test.cpp
)
