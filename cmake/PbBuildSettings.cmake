# Build settings shared by both programs, compiled in (never read at run time).
set(PB_BUNDLE_IDENTIFIER "app.plumeboard.desktop" CACHE STRING
  "Reverse-domain bundle identifier (names the app data directory and the app group)")
set(PB_DEVELOPER_TEAM_PREFIX "PB4DESK7Q2" CACHE STRING
  "Developer-team prefix of the first app-group identifier")
