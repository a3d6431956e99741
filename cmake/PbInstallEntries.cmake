# Install time: writes the desktop entry and the widget host's autostart
# entry for the prefix being installed (CMAKE_INSTALL_PREFIX; DESTDIR is
# honoured). Set by the caller: PB_IDENTIFIER,
# PB_SYSCONFDIR, PB_DATADIR, PB_ENTRY_TEMPLATE and PB_AUTOSTART_TEMPLATE.

# The program's path as an Exec= value: quoted when it holds a character
# the desktop entry format reserves (inside the quotes ", `, $ and \ take a
# backslash, then the string's own escaping doubles every backslash), as
# scripts/install-desktop-entry writes it.
function(pb_exec_path path out)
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

# A template with its placeholders filled in one pass: each is first turned
# into a control character, which no template and no accepted path holds,
# so no value is read again as a placeholder.
function(pb_fill_entry template exec tryexec out)
  file(READ "${template}" text)
  string(ASCII 1 exec_mark)
  string(ASCII 2 tryexec_mark)
  string(ASCII 3 icon_mark)
  string(REPLACE "@EXEC@" "${exec_mark}" text "${text}")
  string(REPLACE "@TRYEXEC@" "${tryexec_mark}" text "${text}")
  string(REPLACE "@ICON@" "${icon_mark}" text "${text}")
  string(REPLACE "@WMCLASS@" "${icon_mark}" text "${text}")
  # TryExec is a plain string value: only its backslashes are escaped.
  string(REPLACE "\\" "\\\\" tryexec "${tryexec}")
  string(REPLACE "${exec_mark}" "${exec}" text "${text}")
  string(REPLACE "${tryexec_mark}" "${tryexec}" text "${text}")
  string(REPLACE "${icon_mark}" "${PB_IDENTIFIER}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Written straight into place (no file of the build is written, so installs
# into several prefixes may run at once) and listed in the install manifest.
function(pb_write_entry dir name text)
  message(STATUS "Installing: $ENV{DESTDIR}${dir}/${name}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${dir}")
  file(WRITE "$ENV{DESTDIR}${dir}/${name}" "${text}")
  file(CHMOD "$ENV{DESTDIR}${dir}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${dir}/${name}" PARENT_SCOPE)
endfunction()

cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
string(ASCII 1 first_control)
string(ASCII 31 last_control)
string(ASCII 127 delete_control)
if(prefix MATCHES "[${first_control}-${last_control}${delete_control}%]")
  message(FATAL_ERROR "a prefix with a control character or % cannot go into a desktop entry: ${prefix}")
endif()
# The system's autostart folder is the one desktops read (XDG_CONFIG_DIRS
# defaults to /etc/xdg) for /usr and /usr/local alike.
if(IS_ABSOLUTE "${PB_SYSCONFDIR}")
  set(sysconfdir "${PB_SYSCONFDIR}")
elseif(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local" OR prefix STREQUAL "/")
  set(sysconfdir "/${PB_SYSCONFDIR}")
else()
  set(sysconfdir "${prefix}/${PB_SYSCONFDIR}")
endif()
if(prefix STREQUAL "/")
  set(prefix "")
endif()

foreach(program desktop widgets)
  pb_exec_path("${prefix}/bin/plumeboard-${program}" ${program}_exec)
endforeach()
pb_fill_entry("${PB_ENTRY_TEMPLATE}" "${desktop_exec} %u" "${prefix}/bin/plumeboard-desktop" entry)
pb_fill_entry("${PB_AUTOSTART_TEMPLATE}" "${widgets_exec} host --session" "${prefix}/bin/plumeboard-widgets"
  autostart)

pb_write_entry("${prefix}/${PB_DATADIR}/applications" "${PB_IDENTIFIER}.desktop" "${entry}")
pb_write_entry("${sysconfdir}/xdg/autostart" "${PB_IDENTIFIER}.widgets.desktop" "${autostart}")
if(NOT sysconfdir STREQUAL "/etc" AND NOT sysconfdir STREQUAL "/${PB_SYSCONFDIR}")
  message(STATUS "The widget host's autostart entry is in ${sysconfdir}/xdg/autostart, which desktops read "
    "only when XDG_CONFIG_DIRS names ${sysconfdir}/xdg; a user's own is ~/.config/autostart "
    "(install-desktop-entry writes it)")
endif()
