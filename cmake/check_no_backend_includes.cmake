# cmake -DROOT=<folder> -DFOLDERS=<a,b,...> -P check_no_backend_includes.cmake
# Fails, listing the lines, when a C or C++ file under ROOT/<folder> includes
# a platform backend: a header of a headless/ or gtk/ folder, or one of the
# GTK, GLib, WebKitGTK, libnotify or appindicator libraries.
if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -DFOLDERS=<a,b> -P check_no_backend_includes.cmake")
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
set(found "")
foreach(folder ${FOLDERS})
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    message(FATAL_ERROR "no folder ${ROOT}/${folder}")
  endif()
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.h"
       "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.c")
  foreach(file ${files})
    file(STRINGS "${file}" lines REGEX
         "^[ \t]*#[ \t]*include[ \t]*[<\"](([^>\"]*/)?(headless|gtk)/|glib|gio/|gdk/|webkit|jsc/|libnotify/|libayatana)")
    foreach(line ${lines})
      file(RELATIVE_PATH rel "${ROOT}" "${file}")
      string(STRIP "${line}" line)
      list(APPEND found "  ${rel}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" text)
  message(FATAL_ERROR "product code includes a platform backend; the executable in desktop/app wires it:\n${text}")
endif()
