# The packages, through CPack (scripts/package builds both from release
# builds):
# - PB_SELF_UPDATE OFF: a .deb for the package manager, which installs and
#   updates the program (so it is built without its update pass);
# - PB_SELF_UPDATE ON: a .tar.gz of the application folder and share/ for a
#   folder in the user's home, with install-desktop-entry in the folder to
#   write the user's entries with the unpacked path.
include(GNUInstallDirs)
set(CPACK_PACKAGE_NAME "plumeboard-desktop")
set(CPACK_PACKAGE_VENDOR "Plumeboard")
set(CPACK_PACKAGE_CONTACT "Plumeboard <support@plumeboard.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop companion of the Plumeboard collaborative notes")
set(CPACK_PACKAGE_DESCRIPTION
  "Plumeboard desktop shows the Plumeboard real-time collaborative note service\n"
  "in a window and adds an overlay of today's tasks at the screen's edge,\n"
  "notifications, a desktop calendar window, deep links of its own plumeboard://\n"
  "scheme, a tray menu and widgets on the desktop.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${PB_WEB_ORIGIN}")
# The font families the painter and the demo page name (Inter, Noto Sans CJK
# KR, Noto Color Emoji), which no library dependency brings.
set(PB_FONT_PACKAGES fonts-inter fonts-noto-cjk fonts-noto-color-emoji)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")

if(PB_SELF_UPDATE)
  set(CPACK_GENERATOR "TGZ")
  set(CPACK_PACKAGE_FILE_NAME "plumeboard-desktop-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
  # The folder and share/; the entries name a prefix, install-desktop-entry
  # writes the user's own.
  set(CPACK_COMPONENTS_ALL program share home)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
else()
  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_COMPONENTS_ALL program share entries)
  set(CPACK_DEB_COMPONENT_INSTALL OFF)
  set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
  set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Unstripped into CPack, which splits each program's debug information
  # into a -dbgsym package by its build id and strips the program.
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  # The libraries loaded at run time (dlopen by soname), which shlibdeps
  # cannot see: each soname's package, read from dpkg.
  set(pb_runtime_depends "")
  foreach(pair "${PB_CURL_SONAME}|CURL::libcurl" "${PB_ARCHIVE_SONAME}|LibArchive::LibArchive"
               "${PB_APPINDICATOR_SONAME}|")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 soname)
    set(found "")
    foreach(dir "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}" "/lib/${CMAKE_LIBRARY_ARCHITECTURE}" "/usr/lib")
      if(EXISTS "${dir}/${soname}")
        set(found "${dir}/${soname}")
        break()
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "the .deb's run-time library ${soname} is not installed")
    endif()
    execute_process(COMMAND dpkg-query -S "${found}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed OR NOT owner MATCHES "^([^:,]+)[:,]")
      message(FATAL_ERROR "no Debian package owns ${found}")
    endif()
    list(APPEND pb_runtime_depends "${CMAKE_MATCH_1}")
  endforeach()
  # The programs WebKit's web-process sandbox runs.
  list(APPEND pb_runtime_depends bubblewrap xdg-dbus-proxy)
  list(APPEND pb_runtime_depends ${PB_FONT_PACKAGES})
  list(JOIN pb_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  # The autostart entry is configuration a system's administrator may edit.
  file(WRITE "${PROJECT_BINARY_DIR}/debian/conffiles"
    "/etc/xdg/autostart/${PB_BUNDLE_IDENTIFIER}.widgets.desktop\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/debian/conffiles")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # No maintainer script: the desktop database and the icon cache are
  # refreshed by the file triggers of the packages that keep them
  # (desktop-file-utils on /usr/share/applications, hicolor-icon-theme on
  # /usr/share/icons/hicolor), when they are installed.
  # The package's changelog, as Debian keeps it: compressed, without a
  # timestamp in the compressed file, dated by the last commit.
  pb_release_time("%a, %d %b %Y %H:%M:%S +0000" pb_changelog_date)
  file(WRITE "${PROJECT_BINARY_DIR}/debian/changelog"
    "plumeboard-desktop (${PROJECT_VERSION}) stable; urgency=medium\n\n"
    "  * Plumeboard desktop ${PROJECT_VERSION}.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${pb_changelog_date}\n")
  execute_process(COMMAND gzip -9 -n -c "${PROJECT_BINARY_DIR}/debian/changelog"
    OUTPUT_FILE "${PROJECT_BINARY_DIR}/debian/changelog.gz" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress the package's changelog")
  endif()
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/debian/copyright" "${PROJECT_BINARY_DIR}/debian/changelog.gz"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/plumeboard-desktop" COMPONENT share)
endif()

include(CPack)
