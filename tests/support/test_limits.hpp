#pragma once
// The CTest limits of a test case as the build sets them: cmake/PbHelpers.cmake
// passes the same values it gives CTest to every test executable, so a test's
// own deadlines are checked against them when it compiles.

#include <chrono>

#include "support/wait.hpp"

#if !defined(PB_TEST_TIMEOUT) || !defined(PB_GTK_TEST_TIMEOUT) || !defined(PB_CASE_TIMEOUT)
#error "test executables come from pb_test or pb_gtk_test, which pass the CTest limits"
#endif

namespace pb::testing {

// The limit of a plain case and of a GTK case.
inline constexpr std::chrono::seconds kTestLimit{PB_TEST_TIMEOUT};
inline constexpr std::chrono::seconds kGtkTestLimit{PB_GTK_TEST_TIMEOUT};
// The limit of this executable's cases (one of the two).
inline constexpr std::chrono::seconds kCaseLimit{PB_CASE_TIMEOUT};

// What a reaper leaves between its deadline and the runner's: the private X
// server's start, the fixture's set-up and tear-down and the process's exit.
inline constexpr std::chrono::seconds kReaperMargin{30};

// The longest a reaper of this executable may wait.
inline constexpr std::chrono::seconds kReaperLimit = kCaseLimit - kReaperMargin;

static_assert(kCaseLimit == kTestLimit || kCaseLimit == kGtkTestLimit, "a case has the limit of its kind");
static_assert(kReaperLimit.count() > 0, "the CTest limit leaves a reaper no time");
static_assert(kWaitDeadline < kReaperLimit, "a wait ends before the runner's limit");

}  // namespace pb::testing
