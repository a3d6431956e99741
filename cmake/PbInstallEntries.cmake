# Install time: writes the desktop entry and the widget host's autostart
# entry for the prefix being installed (CMAKE_INSTALL_PREFIX; DESTDIR is
# honoured). Set by the caller: PB_IDENTIFIER,
# PB_SYSCONFDIR, PB_DATADIR, PB_ENTRY_TEMPLATE and PB_AUTOSTART_TEMPLATE.

# The program's path as an Exec= value: quoted when it holds a character
# the desktop entry format reserves (inside the quotes ", `, $ and \ take a
# backslash, then the string's own escaping doubles every backslash), as
# scripts/install-desktop-entry writes it.
function(pb_exec_path path out)
  if(path MATCHES "[\n\r\t%]")
    message(FATAL_ERROR "a path with a line break, a tab or % cannot go into a desktop entry: ${path}")
  endif()
  set(reserved " \"'\\><~|&;$*?#()`")
  set(quote FALSE)
  string(LENGTH "${reserved}" n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${reserved}" ${i} 1 c)
    string(FIND "${path}" "${c}" at)
    if(at GREATER_EQUAL 0)
      set(quote TRUE)
    endif()
  endforeach()
  if(NOT quote)
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\" q "${path}")
  string(REPLACE "\"" "\\\"" q "${q}")
  string(REPLACE "`" "\\`" q "${q}")
  string(REPLACE "$" "\\$" q "${q}")
  string(REPLACE "\\" "\\\\" q "${q}")
  set(${out} "\"${q}\"" PARENT_SCOPE)
endfunction()

cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
# As GNUInstallDirs has it: the prefix /usr keeps its configuration in /etc.
if(IS_ABSOLUTE "${PB_SYSCONFDIR}")
  set(sysconfdir "${PB_SYSCONFDIR}")
elseif(prefix STREQUAL "/usr" OR prefix STREQUAL "/")
  set(sysconfdir "/${PB_SYSCONFDIR}")
else()
  set(sysconfdir "${prefix}/${PB_SYSCONFDIR}")
endif()
if(prefix STREQUAL "/")
  set(prefix "")
endif()

pb_exec_path("${prefix}/bin/plumeboard-desktop" desktop_exec)
pb_exec_path("${prefix}/bin/plumeboard-widgets" widgets_exec)

file(READ "${PB_ENTRY_TEMPLATE}" entry)
string(REPLACE "@EXEC@" "${desktop_exec} %u" entry "${entry}")
string(REPLACE "@ICON@" "${PB_IDENTIFIER}" entry "${entry}")
string(REPLACE "@WMCLASS@" "${PB_IDENTIFIER}" entry "${entry}")
file(READ "${PB_AUTOSTART_TEMPLATE}" autostart)
string(REPLACE "@EXEC@" "${widgets_exec} host" autostart "${autostart}")

# Written straight into place (no file of the build is written, so installs
# into several prefixes may run at once) and listed in the install manifest.
foreach(pair "${prefix}/${PB_DATADIR}/applications|${PB_IDENTIFIER}.desktop|entry"
             "${sysconfdir}/xdg/autostart|${PB_IDENTIFIER}.widgets.desktop|autostart")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 dir)
  list(GET pair 1 name)
  list(GET pair 2 text)
  message(STATUS "Installing: $ENV{DESTDIR}${dir}/${name}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${dir}")
  file(WRITE "$ENV{DESTDIR}${dir}/${name}" "${${text}}")
  file(CHMOD "$ENV{DESTDIR}${dir}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dir}/${name}")
endforeach()
