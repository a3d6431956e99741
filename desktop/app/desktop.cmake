# Who updates the program, as the build chose (PB_SELF_UPDATE).
pb_library(pb_app_updater_choice
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_choice.cpp
  PUBLIC_LIBS pb_platform_shell
  PRIVATE_LIBS pb_product_shell pb_platform_shell_headless_updater pb_core)
target_compile_definitions(pb_app_updater_choice PRIVATE PB_SELF_UPDATE=$<BOOL:${PB_SELF_UPDATE}>)

# plumeboard-desktop on the GTK backend (the default) or the headless driver.
pb_library(pb_app_gtk_desktop
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gtk_desktop.cpp
  PUBLIC_LIBS pb_platform_shell_gtk
  PRIVATE_LIBS
    pb_product_shell pb_app_demo_page pb_app_updater_choice pb_platform_shell_headless_updater pb_platform_system_gtk
    pb_platform_system_headless pb_platform_appkit_gtk pb_platform_ui_gtk PkgConfig::GTK pb_core
)
target_include_directories(pb_app_gtk_desktop PUBLIC "${CMAKE_CURRENT_LIST_DIR}")

# The headless driver's input lines, decoded apart from playing them, so the
# decoder can be tested and fuzzed on its own.
pb_library(pb_headless_driver_lines
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/driver_lines.cpp
  PUBLIC_LIBS pb_platform_shell_headless pb_platform_appkit_headless pb_platform_system pb_core)

add_executable(plumeboard-desktop
  ${CMAKE_CURRENT_LIST_DIR}/desktop_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_driver.cpp)
target_link_libraries(plumeboard-desktop PRIVATE
  pb_app_gtk_desktop
  pb_headless_driver_lines pb_product_shell pb_platform_shell_headless pb_platform_shell_headless_updater pb_platform_system_headless pb_platform_appkit_headless pb_core)
target_compile_definitions(plumeboard-desktop PRIVATE PB_PRODUCT_VERSION="${PROJECT_VERSION}")

# The product icon in the hicolor sizes, drawn at build time from the
# artwork beside the program (icons/hicolor/<n>x<n>/apps/<identifier>.png),
# where scripts/install-desktop-entry takes them from.
add_executable(pb_icon_sizes "${PROJECT_SOURCE_DIR}/artwork/icons/icon_sizes.cpp")
target_link_libraries(pb_icon_sizes PRIVATE PkgConfig::GTK)
set(PB_ICON_SIZES 16 24 32 48 64 128 256)
set(PB_ICON_DIR "${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor")
set(PB_ICON_FILES "")
foreach(size IN LISTS PB_ICON_SIZES)
  list(APPEND PB_ICON_FILES "${PB_ICON_DIR}/${size}x${size}/apps/${PB_BUNDLE_IDENTIFIER}.png")
endforeach()
add_custom_command(
  OUTPUT ${PB_ICON_FILES}
  COMMAND pb_icon_sizes "${PROJECT_SOURCE_DIR}/artwork/icons/plumeboard.svg" "${PB_ICON_DIR}"
          "${PB_BUNDLE_IDENTIFIER}" ${PB_ICON_SIZES}
  DEPENDS pb_icon_sizes "${PROJECT_SOURCE_DIR}/artwork/icons/plumeboard.svg"
  COMMENT "Drawing the product icon in the hicolor sizes"
  VERBATIM)
# The scalable one beside them, as the artwork itself.
configure_file("${PROJECT_SOURCE_DIR}/artwork/icons/plumeboard.svg"
  "${PB_ICON_DIR}/scalable/apps/${PB_BUNDLE_IDENTIFIER}.svg" COPYONLY)
add_custom_target(pb_product_icons ALL DEPENDS ${PB_ICON_FILES})
add_dependencies(plumeboard-desktop pb_product_icons)
