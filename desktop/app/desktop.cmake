add_executable(plumeboard-desktop ${CMAKE_CURRENT_LIST_DIR}/desktop_main.cpp)
target_link_libraries(plumeboard-desktop PRIVATE pb_core)
target_compile_definitions(plumeboard-desktop PRIVATE PB_PRODUCT_VERSION="${PROJECT_VERSION}")
