add_executable(plumeboard-widgets ${CMAKE_CURRENT_LIST_DIR}/widgets_main.cpp)
target_link_libraries(plumeboard-widgets PRIVATE pb_macwidget pb_platform_widgetkit_headless pb_platform_widgetkit_gtk)
target_compile_definitions(plumeboard-widgets PRIVATE PB_PRODUCT_VERSION="${PROJECT_VERSION}")
# The bundle identifier names the host's claim on the session bus.
target_include_directories(plumeboard-widgets PRIVATE "${PROJECT_BINARY_DIR}/desktop/config/generated")
