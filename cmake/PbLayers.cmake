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
