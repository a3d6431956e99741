set(PB_CORE_JSON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lenient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_numbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer.cpp
)
