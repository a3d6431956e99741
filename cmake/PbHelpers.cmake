# Small helpers shared by the folders' CMakeLists.

set(PB_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/desktop")

# pb_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of the tree; headers are included as "folder/file.hpp"
# relative to desktop/.
function(pb_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PB_SOURCE_ROOT}")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# Each kind of test case may take about ten times its slowest case, as timed
# with the suite at -j 8 on a loaded 8-core machine (15 s for a plain case,
# 13 s for a GTK case): a hang fails soon, a slow machine still passes.
set(PB_TEST_TIMEOUT 150)
set(PB_GTK_TEST_TIMEOUT 130)

# How the sanitizer build checks every test and the programs the tests start
# (which inherit the test's environment): each case runs under `env` with
# these settings (a CTest property holds only one variable through
# gtest_discover_tests). tests/lsan.supp names library functions, which show
# in a stack only when it is unwound without frame pointers (the system's
# libraries have none) and deep enough to reach them (24 frames do; each frame
# more slows every allocation, and a loaded machine's GTK cases past their
# limits); GLib hands out GObjects and its other small blocks from slices,
# whose loss is not reported, unless told to use malloc.
set(PB_LSAN_OPTIONS "suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:fast_unwind_on_malloc=0:malloc_context_size=24")
find_program(PB_ENV_PROGRAM env REQUIRED)
set(PB_SANITIZER_LAUNCHER "${PB_ENV_PROGRAM}" "LSAN_OPTIONS=${PB_LSAN_OPTIONS}"
  "UBSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/ubsan.supp" "G_SLICE=always-malloc")

# Every test command starts through tests/support/private_home: a home, XDG
# folders and a temporary folder of its own, never the real ones.
set(PB_PRIVATE_HOME "${PROJECT_SOURCE_DIR}/tests/support/private_home")
list(PREPEND PB_SANITIZER_LAUNCHER ${PB_PRIVATE_HOME})

# What a case that starts an X server or a compositor, a bus and the program
# (with WebKit's processes) costs: about two cores, so `ctest -j N` runs at
# most N/2 of them at once. They are the suite's long cases and start first.
set(PB_DISPLAY_CASE_PROPERTIES PROCESSORS 2 COST 1000)

# pb_test(NAME SOURCES ... LIBS ...)
# One GoogleTest executable, registered with CTest test by test.
function(pb_test name)
  pb_gtest_executable(${name} ${PB_TEST_TIMEOUT} "" ${ARGN})
endfunction()

# pb_gtk_test(NAME SOURCES ... LIBS ...)
# A pb_test whose cases run inside tests/support/gtk_session: a private X
# server and D-Bus session per run. tests/support/gtk_test lists the cases
# without one, so the build starts no X server.
function(pb_gtk_test name)
  pb_gtest_executable(${name} ${PB_GTK_TEST_TIMEOUT} "${PROJECT_SOURCE_DIR}/tests/support/gtk_test" ${ARGN}
    PROPERTIES ${PB_DISPLAY_CASE_PROPERTIES})
endfunction()

# pb_add_display_test(NAME COMMAND ...)
# A test outside GoogleTest that starts an X server or a compositor: in a
# private home, with the cost of a GTK case and its limit.
function(pb_add_display_test name)
  add_test(NAME ${name} COMMAND ${PB_PRIVATE_HOME} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${PB_GTK_TEST_TIMEOUT} ${PB_DISPLAY_CASE_PROPERTIES})
endfunction()

# What pb_test and pb_gtk_test share: the executable, its test-tree settings
# and its cases in CTest with `timeout` seconds each, run under the
# sanitizer settings through `runner` when one is given.
function(pb_gtest_executable name timeout runner)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(launcher ${PB_SANITIZER_LAUNCHER} ${runner})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  pb_test_framework_header(${name})
  # No binary folder is given: tests write only under their own temporary
  # folders.
  # The CTest limits go in too, so the tests' reapers are checked against
  # them as they compile (tests/support/test_limits.hpp).
  target_compile_definitions(${name} PRIVATE PB_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
    PB_TEST_TIMEOUT=${PB_TEST_TIMEOUT} PB_GTK_TEST_TIMEOUT=${PB_GTK_TEST_TIMEOUT} PB_CASE_TIMEOUT=${timeout})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} ${ARG_PROPERTIES})
endfunction()

# The test framework's headers, compiled once and reused by every test
# executable: about a third of each test file's compile time. The header is
# built with the flags every test shares, so no test may change them.
function(pb_test_framework_header name)
  if(NOT TARGET pb_test_framework_pch)
    add_library(pb_test_framework_pch OBJECT "${PROJECT_SOURCE_DIR}/tests/support/test_framework_pch.cpp")
    target_link_libraries(pb_test_framework_pch PRIVATE GTest::gtest GTest::gmock)
    # As an executable's code is built, which a library's is not.
    set_target_properties(pb_test_framework_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(pb_test_framework_pch PRIVATE -fPIE -pthread)
    target_precompile_headers(pb_test_framework_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
      <chrono> <filesystem> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
  endif()
  # The GTK tests' flags carry -pthread (GLib's); every test gets it, so one
  # header serves them all.
  target_compile_options(${name} PRIVATE -pthread)
  target_precompile_headers(${name} REUSE_FROM pb_test_framework_pch)
endfunction()

# pb_bench(NAME SOURCES ... LIBS ...)
function(pb_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every listed sub-folder. A listed folder without a CMakeLists.txt is a
# configuration error: a typo or a missing folder would otherwise drop its
# targets, and its tests, in silence.
function(pb_add_subdirectories)
  foreach(dir ${ARGN})
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      message(FATAL_ERROR "pb_add_subdirectories: ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# A generated source of byte arrays in the build folder: GCC's sanitizers
# name the file of an instrumented global or check by the path the compiler
# was given, which no prefix map rewrites, so the program would name the
# build folder; generated byte arrays and their table gain nothing from them.
function(pb_generated_data_source path)
  set_source_files_properties("${path}" PROPERTIES
    COMPILE_OPTIONS -fno-sanitize=all)
endfunction()
