# Unicode, numbers, files, the main queue and the async runtime.
set(PB_CORE_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/unicode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/async.cpp
)
