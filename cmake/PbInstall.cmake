# Install rules (included from desktop/app, where the programs and the icon
# sizes are made):
#   PREFIX/lib/plumeboard/                the application folder: both programs
#                                         (the folder an update replaces whole)
#   PREFIX/bin/plumeboard-desktop, -widgets  relative links into it
#   PREFIX/share/applications/<id>.desktop   the scheme handler's entry
#   PREFIX/share/icons/hicolor/...        the icon at every drawn size, and scalable
#   PREFIX/share/metainfo/<id>.metainfo.xml  AppStream
#   PREFIX/share/man/man1/<program>.1.gz  the manual pages
#   SYSCONFDIR/xdg/autostart/<id>.widgets.desktop  the widget host
# The installed programs look up nothing by path: both find what they need
# relative to their own folder, and no RUNPATH is installed.
#
# Components: program (the folder and its links), share (icons, metadata),
# entries (the two desktop entries, which name the install prefix) and, in a
# build that updates itself, home (install-desktop-entry in the folder, for
# an unpacked tarball to write the user's entries with its own path).
include(GNUInstallDirs)

set(PB_INSTALL_APPDIR "lib/plumeboard")
# The folders install() makes have the same modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS plumeboard-desktop plumeboard-widgets
  RUNTIME DESTINATION "${PB_INSTALL_APPDIR}" COMPONENT program)
install(CODE "
  foreach(program plumeboard-desktop plumeboard-widgets)
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\")
    message(STATUS \"Installing: \${link}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK \"../${PB_INSTALL_APPDIR}/\${program}\" \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/bin/\${program}\")
  endforeach()" COMPONENT program)

foreach(size IN LISTS PB_ICON_SIZES)
  install(FILES "${PB_ICON_DIR}/${size}x${size}/apps/${PB_BUNDLE_IDENTIFIER}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" COMPONENT share)
endforeach()
install(FILES "${PB_ICON_DIR}/scalable/apps/${PB_BUNDLE_IDENTIFIER}.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  COMPONENT share)

configure_file("${PROJECT_SOURCE_DIR}/scripts/plumeboard.metainfo.xml.in"
  "${CMAKE_CURRENT_BINARY_DIR}/${PB_BUNDLE_IDENTIFIER}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${PB_BUNDLE_IDENTIFIER}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT share)

# The manual pages, compressed as Debian keeps them (no name or time in the
# gzip header).
foreach(page plumeboard-desktop plumeboard-widgets)
  set(source "${PROJECT_SOURCE_DIR}/docs/man/${page}.1")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${CMAKE_CURRENT_BINARY_DIR}/${page}.1.gz"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${page}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
    COMPONENT share)
endforeach()

# The entries name the programs by the prefix they are installed under, so
# they are written at install time (cmake --install --prefix, CPack).
install(CODE "
  set(PB_IDENTIFIER \"${PB_BUNDLE_IDENTIFIER}\")
  set(PB_SYSCONFDIR \"${CMAKE_INSTALL_SYSCONFDIR}\")
  set(PB_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(PB_ENTRY_TEMPLATE \"${PROJECT_SOURCE_DIR}/scripts/plumeboard.desktop.in\")
  set(PB_AUTOSTART_TEMPLATE \"${PROJECT_SOURCE_DIR}/scripts/plumeboard-widgets.desktop.in\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/PbInstallEntries.cmake\")" COMPONENT entries)

if(PB_SELF_UPDATE)
  # The tarball's note of the packages it needs, when scripts/package wrote
  # one into the build.
  install(FILES "${PROJECT_BINARY_DIR}/REQUIREMENTS.txt" DESTINATION "." COMPONENT home OPTIONAL)
  install(PROGRAMS "${PROJECT_SOURCE_DIR}/scripts/install-desktop-entry"
    DESTINATION "${PB_INSTALL_APPDIR}" COMPONENT home)
  install(FILES "${PROJECT_SOURCE_DIR}/scripts/plumeboard.desktop.in"
                "${PROJECT_SOURCE_DIR}/scripts/plumeboard-widgets.desktop.in"
    DESTINATION "${PB_INSTALL_APPDIR}" COMPONENT home)
endif()
