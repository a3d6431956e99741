# The tree's layers, first to last. Each folder of desktop/ belongs to one and
# may use only its own layer and the ones before it; the widget extension's
# folders never use the desktop program's own. Shared by the configure-time
# link check (PbLayering.cmake) and the include check run as a test
# (check_layer_includes.cmake), so it works in script mode too.

set(PB_LAYER_ORDER core platform product app)
set(PB_LAYER_FOLDERS_core core)
set(PB_LAYER_FOLDERS_platform platform)
set(PB_LAYER_FOLDERS_product config src macnative liveactivity macwidget)
set(PB_LAYER_FOLDERS_app app)

set(PB_EXTENSION_FOLDERS liveactivity macwidget)
set(PB_EXTENSION_FORBIDDEN_FOLDERS src macnative)
list(JOIN PB_EXTENSION_FORBIDDEN_FOLDERS "|" PB_EXTENSION_FORBIDDEN_REGEX)

# The rooms of the platform layer: a family (its folder under platform/) and a
# backend kind (a headless/ or gtk/ folder, or none: the family's interfaces
# and shared core). A family includes its own rooms and the families it lists
# here; a backend includes its own kind or a kindless room, never another
# kind, and a family's core includes no backend. Only desktop/app/ wires
# backends of both kinds.
set(PB_PLATFORM_FAMILIES foundation ui system appkit shell widgetkit)
set(PB_FAMILY_USES_foundation "")
set(PB_FAMILY_USES_ui "")
set(PB_FAMILY_USES_system foundation)
set(PB_FAMILY_USES_appkit foundation ui)
set(PB_FAMILY_USES_shell foundation ui system)
set(PB_FAMILY_USES_widgetkit foundation ui)
set(PB_BACKEND_KINDS headless gtk)

# Includes that break a room's rule and are known, "file -> header": none.
set(PB_ROOM_DEPARTURES "")

# The native module (macnative/) is reached from outside it only through its
# C entry points: the headers matching this.
set(PB_NATIVE_FOLDER macnative)
set(PB_NATIVE_ENTRY_REGEX "\\.h$")

# The layer of a path relative to desktop/ (its first folder), or "" when the
# folder is none of the tree's.
function(pb_layer_of_path path out)
  string(REGEX REPLACE "/.*$" "" folder "${path}")
  set(result "")
  foreach(layer ${PB_LAYER_ORDER})
    if(folder IN_LIST PB_LAYER_FOLDERS_${layer})
      set(result ${layer})
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The position of `layer` in PB_LAYER_ORDER, from 0.
function(pb_layer_rank layer out)
  list(FIND PB_LAYER_ORDER "${layer}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Whether a path relative to desktop/ lies in the widget extension.
function(pb_is_extension_path path out)
  string(REGEX REPLACE "/.*$" "" folder "${path}")
  if(folder IN_LIST PB_EXTENSION_FOLDERS)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The platform room of a path relative to desktop/: its family ("" outside
# platform/ or for a file at platform/'s root) and its backend kind ("" for a
# family's core).
function(pb_room_of_path path out_family out_kind)
  set(family "")
  set(kind "")
  if(path MATCHES "^platform/([^/]+)/(.*)$")
    set(family "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    foreach(candidate ${PB_BACKEND_KINDS})
      if(rest MATCHES "(^|/)${candidate}/")
        set(kind ${candidate})
      endif()
    endforeach()
  endif()
  set(${out_family} "${family}" PARENT_SCOPE)
  set(${out_kind} "${kind}" PARENT_SCOPE)
endfunction()

# Why `file` (relative to desktop/) may not include `header`, by the rooms
# and the native module's rule, or "" when it may.
function(pb_room_fault file header out)
  set(fault "")
  if(header MATCHES "^${PB_NATIVE_FOLDER}/" AND NOT file MATCHES "^${PB_NATIVE_FOLDER}/"
     AND NOT header MATCHES "${PB_NATIVE_ENTRY_REGEX}")
    set(fault "the native module is reached only through its C entry points")
  endif()
  pb_room_of_path("${file}" file_family file_kind)
  pb_room_of_path("${header}" header_family header_kind)
  if(fault STREQUAL "" AND NOT file_family STREQUAL "" AND NOT header_family STREQUAL ""
     AND NOT "${file} -> ${header}" IN_LIST PB_ROOM_DEPARTURES)
    if(NOT header_kind STREQUAL "" AND NOT header_kind STREQUAL file_kind)
      if(file_kind STREQUAL "")
        set(fault "the ${file_family} family's core includes a ${header_kind} backend")
      else()
        set(fault "a ${file_kind} backend includes a ${header_kind} one")
      endif()
    elseif(NOT header_family STREQUAL file_family AND NOT header_family IN_LIST PB_FAMILY_USES_${file_family})
      if(NOT file_family IN_LIST PB_PLATFORM_FAMILIES)
        set(fault "platform/${file_family} is no family of PbLayers.cmake")
      else()
        set(fault "${file_family} does not use ${header_family}")
      endif()
    endif()
  endif()
  set(${out} "${fault}" PARENT_SCOPE)
endfunction()
