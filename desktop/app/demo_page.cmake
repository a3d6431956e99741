# The demo page, embedded at build time for the shell's asset scheme.
file(GLOB_RECURSE PB_DEMO_PAGE_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/demo_page/*")
set(PB_DEMO_PAGE_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/demo_page_assets.cpp")
add_custom_command(
  OUTPUT "${PB_DEMO_PAGE_CPP}"
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/demo_page" "-DOUTPUT=${PB_DEMO_PAGE_CPP}"
          -DFUNCTION=demo_page_assets -P "${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake"
  DEPENDS ${PB_DEMO_PAGE_FILES} "${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake"
  COMMENT "Embedding the demo page"
  VERBATIM)
pb_generated_data_source("${PB_DEMO_PAGE_CPP}")
pb_library(pb_app_demo_page
  SOURCES "${PB_DEMO_PAGE_CPP}"
  PUBLIC_LIBS pb_platform_shell_gtk
)
