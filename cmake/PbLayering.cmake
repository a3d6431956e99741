# The product's libraries never name a platform backend: the executables
# choose the backend and wire it (desktop/app). Two checks hold it:
# pb_check_no_backend_links() fails the configuration when a library under
# the product folders links a backend (a *_headless* or *_gtk* target, or
# the GTK libraries), directly or through the libraries it links;
# check_no_backend_includes.cmake, run as a test, fails when a file there
# includes a backend's header.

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
