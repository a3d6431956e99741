# cmake -DFIXTURE=<folder> -DFAULT=<name> -DPB_CMAKE_DIR=<cmake/> -P configure_fixture.cmake
# Configures the fixture project in a temporary folder of its own, prints its
# output and removes the folder; fails when the configuration fails.
if(NOT FIXTURE OR NOT FAULT OR NOT PB_CMAKE_DIR)
  message(FATAL_ERROR "usage: cmake -DFIXTURE=<folder> -DFAULT=<name> -DPB_CMAKE_DIR=<folder> -P configure_fixture.cmake")
endif()
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(base "$ENV{TMPDIR}")
else()
  set(base "/tmp")
endif()
string(RANDOM LENGTH 12 suffix)
set(binary "${base}/pb-layer-fixture-${suffix}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE}" -B "${binary}" "-DFAULT=${FAULT}" "-DPB_CMAKE_DIR=${PB_CMAKE_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${binary}")
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fixture's configuration failed")
endif()
