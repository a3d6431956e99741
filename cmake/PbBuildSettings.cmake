# Build settings shared by both programs, compiled in (never read at run time).
set(PB_BUNDLE_IDENTIFIER "app.plumeboard.desktop" CACHE STRING
  "Reverse-domain bundle identifier (names the app data directory and the app group)")
set(PB_DEVELOPER_TEAM_PREFIX "PB4DESK7Q2" CACHE STRING
  "Developer-team prefix of the first app-group identifier")

# The release's date: SOURCE_DATE_EPOCH when the build is given one, else
# the last commit's time (so a package's dates do not follow the clock).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PB_RELEASE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE PB_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT PB_RELEASE_EPOCH MATCHES "^[0-9]+$")
    unset(PB_RELEASE_EPOCH)
  endif()
endif()
# The release's time in `format` (string(TIMESTAMP)'s), UTC.
function(pb_release_time format out)
  if(DEFINED PB_RELEASE_EPOCH AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${PB_RELEASE_EPOCH}")
    string(TIMESTAMP time "${format}" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    string(TIMESTAMP time "${format}" UTC)
  endif()
  set(${out} "${time}" PARENT_SCOPE)
endfunction()
pb_release_time("%Y-%m-%d" PB_RELEASE_DATE)
