# The product's libraries never name a platform backend: the executables
# choose the backend and wire it (desktop/app). Two checks hold it:
# pb_check_no_backend_links() fails the configuration when a library under
# the product folders links a backend (a *_headless* or *_gtk* target, or
# the GTK libraries), directly or through the libraries it links;
# check_no_backend_includes.cmake, run as a test, fails when a file there
# includes a backend's header.
#
# The layers come in order (PbLayers.cmake: core, platform, product, app), and
# the widget extension never reaches the desktop program's own folders. Two
# checks hold that as well: pb_check_layer_order() fails the configuration
# when a target links a target of a later layer, or when a target of the
# extension reaches one under src or macnative through the libraries it
# links; check_layer_includes.cmake, run as a test, fails on such an include.

include("${CMAKE_CURRENT_LIST_DIR}/PbLayers.cmake")

set(PB_PRODUCT_FOLDERS src macnative liveactivity macwidget)

# The targets defined in `dir` and the folders below it.
function(_pb_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _pb_targets_below("${sub}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Fails when `target` reaches a backend through its links; `chain` is the
# path so far, for the message.
function(_pb_check_links target chain)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    return()
  endif()
  foreach(link ${links})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(NOT TARGET ${link})
      continue()
    endif()
    if(link MATCHES "_headless|_gtk|^PkgConfig::(GTK|WEBKITGTK|APPINDICATOR|LIBNOTIFY)$")
      message(FATAL_ERROR
        "${chain} -> ${link}: a product library links a platform backend; "
        "the executable in desktop/app chooses and links it")
    endif()
    if(link MATCHES "^pb_" AND NOT "${chain}" MATCHES "(^| -> )${link}( |$)")
      _pb_check_links(${link} "${chain} -> ${link}")
    endif()
  endforeach()
endfunction()

function(pb_check_no_backend_links)
  foreach(folder ${PB_PRODUCT_FOLDERS})
    _pb_targets_below("${PB_SOURCE_ROOT}/${folder}" targets)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "LIBRARY$")
        _pb_check_links(${target} "${target}")
      endif()
    endforeach()
  endforeach()
endfunction()

# The path of `target`'s folder relative to `root`, or "" when the target is
# imported or defined outside `root`.
function(_pb_target_path root target out)
  set(result "")
  get_target_property(imported ${target} IMPORTED)
  if(NOT imported)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel "${root}" "${dir}")
    if(NOT rel MATCHES "^\\.\\.(/|$)" AND NOT IS_ABSOLUTE "${rel}")
      set(result "${rel}")
    endif()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The targets `target` links directly, generator wrappers of link-only
# entries removed.
function(_pb_direct_links target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(result "")
  if(links)
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        get_target_property(aliased ${link} ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
        list(APPEND result ${link})
      endif()
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Fails when an extension target reaches one of the desktop program's
# folders; `chain` is the path so far, for the message.
function(_pb_check_extension_links root target chain)
  _pb_direct_links(${target} links)
  foreach(link ${links})
    _pb_target_path("${root}" ${link} path)
    if(path STREQUAL "")
      continue()
    endif()
    if(path MATCHES "^(${PB_EXTENSION_FORBIDDEN_REGEX})(/|$)")
      message(FATAL_ERROR
        "${chain} -> ${link}: the widget extension reaches the desktop program's ${path}; "
        "it links neither src nor macnative")
    endif()
    if(NOT "${chain}" MATCHES "(^| -> )${link}( |$)")
      _pb_check_extension_links("${root}" ${link} "${chain} -> ${link}")
    endif()
  endforeach()
endfunction()

# pb_check_layer_order(ROOT): every library and executable defined under ROOT
# (desktop/) links only targets of its own layer or an earlier one, and the
# extension's targets reach nothing under src or macnative.
function(pb_check_layer_order root)
  _pb_targets_below("${root}" targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY$|^EXECUTABLE$")
      continue()
    endif()
    _pb_target_path("${root}" ${target} path)
    pb_layer_of_path("${path}" layer)
    if(layer STREQUAL "")
      message(FATAL_ERROR "${target} (${path}): its folder belongs to no layer; add it to PbLayers.cmake")
    endif()
    pb_layer_rank(${layer} rank)
    list(JOIN PB_LAYER_ORDER ", " order)
    _pb_direct_links(${target} links)
    foreach(link ${links})
      _pb_target_path("${root}" ${link} link_path)
      if(link_path STREQUAL "")
        continue()
      endif()
      pb_layer_of_path("${link_path}" link_layer)
      pb_layer_rank("${link_layer}" link_rank)
      if(link_rank GREATER rank)
        message(FATAL_ERROR
          "${target} -> ${link}: a ${layer} target links a ${link_layer} target; "
          "the order is ${order}")
      endif()
    endforeach()
    pb_is_extension_path("${path}" in_extension)
    if(in_extension)
      _pb_check_extension_links("${root}" ${target} "${target}")
    endif()
  endforeach()
endfunction()
