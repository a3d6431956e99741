# cmake -DROOT=<folder> -P check_layer_includes.cmake
# Fails, listing the lines, when a C or C++ file under ROOT includes a header
# of a later layer (the order of PbLayering.cmake: core, platform, product,
# app), or when a file of the widget extension (liveactivity, macwidget)
# includes one of the desktop program's own folders (src, macnative), or when
# an include breaks a rule of the rooms (PbLayers.cmake): a platform family
# using one it does not list, a backend using another kind's, a family's core
# using a backend, or a file outside macnative/ using one of its headers that
# is no C entry point.
# Only the tree's own quoted includes ("folder/file.hpp") are judged.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -P check_layer_includes.cmake")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/PbLayers.cmake")

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.hpp" "${ROOT}/*.h" "${ROOT}/*.cc"
     "${ROOT}/*.c" "${ROOT}/*.in")
if(NOT files)
  message(FATAL_ERROR "no C or C++ file under ${ROOT}; ROOT is an absolute folder")
endif()
list(SORT files)
set(found "")
foreach(rel ${files})
  pb_layer_of_path("${rel}" file_layer)
  if(file_layer STREQUAL "")
    continue()
  endif()
  pb_layer_rank("${file_layer}" file_rank)
  pb_is_extension_path("${rel}" file_in_extension)
  file(STRINGS "${ROOT}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    pb_layer_of_path("${header}" header_layer)
    if(header_layer STREQUAL "")
      continue()
    endif()
    pb_layer_rank("${header_layer}" header_rank)
    string(STRIP "${line}" shown)
    if(header_rank GREATER file_rank)
      list(APPEND found "  ${rel}: ${shown} (${file_layer} includes ${header_layer})")
    elseif(file_in_extension AND header MATCHES "^(${PB_EXTENSION_FORBIDDEN_REGEX})/")
      list(APPEND found "  ${rel}: ${shown} (the widget extension includes the desktop program)")
    else()
      pb_room_fault("${rel}" "${header}" fault)
      if(NOT fault STREQUAL "")
        list(APPEND found "  ${rel}: ${shown} (${fault})")
      endif()
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" text)
  message(FATAL_ERROR "a file includes what its layer or room may not (PbLayers.cmake); "
                      "the order is core, platform, product, app:\n${text}")
endif()
