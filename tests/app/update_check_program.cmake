# A test-only build of plumeboard-desktop with other updater settings: it
# checks https://localhost/downloads/latest.json, trusts the updater tests'
# certificate authority and the update-install test's key
# (fixtures/update-key.pub.b64), and is otherwise the program itself. The
# targets from the built-in configuration up to the program are copied with
# the configuration's generated header made from those settings, so no
# source changes and the shipped program keeps its own settings.

set(PB_UPDATE_CHECK_DIR "${CMAKE_CURRENT_BINARY_DIR}/update-check")

function(pb_update_check_settings)
  set(PB_UPDATER_ENDPOINT "https://localhost/downloads/latest.json")
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/update-key.pub.b64" PB_UPDATER_PUBKEY)
  string(STRIP "${PB_UPDATER_PUBKEY}" PB_UPDATER_PUBKEY)
  set(PB_UPDATER_CA_FILE "${PROJECT_SOURCE_DIR}/tests/platform/shell/updater/fixtures/ca.pem")
  configure_file("${PROJECT_SOURCE_DIR}/desktop/config/build_settings.hpp.in"
    "${PB_UPDATE_CHECK_DIR}/generated/config/build_settings.hpp" @ONLY)
endfunction()
pb_update_check_settings()

# pb_copy_target(NEW OLD [INCLUDE_FIRST DIR] [REPLACE FROM TO ...]): NEW is
# built from OLD's sources with OLD's include folders (DIR before them),
# definitions and options, and links what OLD links with each FROM swapped
# for its TO.
function(pb_copy_target new old)
  cmake_parse_arguments(ARG "" "INCLUDE_FIRST" "REPLACE" ${ARGN})
  get_target_property(type ${old} TYPE)
  get_target_property(dir ${old} SOURCE_DIR)
  get_target_property(sources ${old} SOURCES)
  set(absolute "")
  foreach(source IN LISTS sources)
    if(IS_ABSOLUTE "${source}")
      list(APPEND absolute "${source}")
    else()
      list(APPEND absolute "${dir}/${source}")
    endif()
  endforeach()
  if(type STREQUAL "EXECUTABLE")
    add_executable(${new} ${absolute})
  else()
    add_library(${new} STATIC ${absolute})
  endif()
  foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                   LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${old} ${property})
    if(NOT value)
      continue()
    endif()
    set(pairs ${ARG_REPLACE})
    while(pairs)
      list(POP_FRONT pairs from to)
      list(TRANSFORM value REPLACE "^${from}$" "${to}")
      list(TRANSFORM value REPLACE "^[$]<LINK_ONLY:${from}>$" "$<LINK_ONLY:${to}>")
    endwhile()
    if(ARG_INCLUDE_FIRST AND property MATCHES "INCLUDE_DIRECTORIES$")
      list(PREPEND value "${ARG_INCLUDE_FIRST}")
    endif()
    set_property(TARGET ${new} PROPERTY ${property} "${value}")
  endforeach()
  # A generated source of OLD is made by OLD's folder.
  add_dependencies(${new} ${old})
endfunction()

set(_pb_uc_swaps
  pb_config pb_uc_config
  pb_product_shell pb_uc_product_shell
  pb_app_updater_choice pb_uc_app_updater_choice
  pb_app_gtk_desktop pb_uc_app_gtk_desktop)
pb_copy_target(pb_uc_config pb_config INCLUDE_FIRST "${PB_UPDATE_CHECK_DIR}/generated" REPLACE ${_pb_uc_swaps})
pb_copy_target(pb_uc_product_shell pb_product_shell REPLACE ${_pb_uc_swaps})
pb_copy_target(pb_uc_app_updater_choice pb_app_updater_choice REPLACE ${_pb_uc_swaps})
pb_copy_target(pb_uc_app_gtk_desktop pb_app_gtk_desktop REPLACE ${_pb_uc_swaps})
pb_copy_target(pb_update_check_desktop plumeboard-desktop REPLACE ${_pb_uc_swaps})
# Named as the program is, so that it can stand in the installed folder.
set_target_properties(pb_update_check_desktop PROPERTIES
  OUTPUT_NAME plumeboard-desktop RUNTIME_OUTPUT_DIRECTORY "${PB_UPDATE_CHECK_DIR}")
