# Every outside library the tree uses, found once, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(simdjson CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(Boost 1.81 CONFIG REQUIRED COMPONENTS url system)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(CURL REQUIRED)
find_package(LibArchive REQUIRED)

# pb_file_soname(OUT FILE): the soname of the shared library FILE, for a
# program that loads the library at run time instead of linking it.
function(pb_file_soname out file)
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "objdump is needed to read the soname of ${file}")
  endif()
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed
                  ERROR_QUIET)
  if(failed OR NOT dump MATCHES "SONAME +([^ \t\r\n]+)")
    message(FATAL_ERROR "${file} names no soname")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# pb_imported_soname(OUT TARGET): the same for the library file behind an
# imported target.
function(pb_imported_soname out target)
  set(file "")
  foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO
                   IMPORTED_LOCATION_NOCONFIG IMPORTED_LOCATION_DEBUG)
    get_target_property(file ${target} ${property})
    if(file)
      break()
    endif()
  endforeach()
  if(NOT file)
    message(FATAL_ERROR "${target}: no library file to read its soname from")
  endif()
  pb_file_soname(soname "${file}")
  set(${out} "${soname}" PARENT_SCOPE)
endfunction()
pb_imported_soname(PB_CURL_SONAME CURL::libcurl)
pb_imported_soname(PB_ARCHIVE_SONAME LibArchive::LibArchive)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo fontconfig)
# The Linux desktop backend.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
# The tray's indicator library is loaded when the first tray icon is made.
set(PB_APPINDICATOR_SONAME "")
foreach(file IN LISTS APPINDICATOR_LINK_LIBRARIES)
  if(file MATCHES "/libayatana-appindicator3[.]so")
    pb_file_soname(PB_APPINDICATOR_SONAME "${file}")
  endif()
endforeach()
if(NOT PB_APPINDICATOR_SONAME)
  message(FATAL_ERROR "ayatana-appindicator3-0.1: no library file to read its soname from")
endif()
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext)
# X11 with XInput 2: the overlay's pointer monitors see the pointer anywhere.
pkg_check_modules(XINPUT2 REQUIRED IMPORTED_TARGET x11 xi)
# The screen saver extension: an overlay's keyboard grab ends as it starts.
pkg_check_modules(XSS REQUIRED IMPORTED_TARGET xscrnsaver)
# RandR: the outputs tell XWayland apart from other X servers.
pkg_check_modules(XRANDR REQUIRED IMPORTED_TARGET xrandr)

if(PB_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
  include(GoogleTest)
endif()
if(PB_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
