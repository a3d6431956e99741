/*
 * Pins what callers of boundary_call, describe_exception and job_call may rely on: the exact
 * report text, the answer and the promise not to throw. The table of throws drives the void, the
 * valued and the job tests, so a new row is checked in all three. Standard error is captured
 * around the calls because the report goes there, and each capture is ended by GetCapturedStderr
 * before another starts. The other tests cover success, fallback values, and fallback functions
 * that run after the report.
 */
#include "core/boundary.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "core/diagnostics.hpp"

namespace {

using pb::Boundary;
using pb::boundary_call;

// Both texts appear literally in the expected lines below and in the prefix the job test builds,
// so they have to change together.
constexpr Boundary kHere{"test", "entry failed"};
// Its text differs from kHere's so that nested reports show which boundary wrote each line.
constexpr Boundary kReply{"test", "reply failed"};

// Has no base class, so a handler for std::exception cannot match it.
struct NotAnException {};

// What a throwing body looks like from the outside: the line on standard
// error for each kind of throw.
const struct {
    const char* name;
    std::function<void()> raise;
    // Compared for equality, newline included, so a second report or a missing line end fails the
    // test.
    const char* line;
} kThrows[] = {
    {"std::exception", [] { throw std::runtime_error("disk gone"); }, "[test] entry failed: disk gone\n"},
    {"std::exception subclass by base", [] { throw std::out_of_range("index 9"); },
     "[test] entry failed: index 9\n"},
    {"int", [] { throw 7; }, "[test] entry failed: unknown error\n"},
    {"a type of our own", [] { throw NotAnException{}; }, "[test] entry failed: unknown error\n"},
    {"a C string", [] { throw "text"; }, "[test] entry failed: unknown error\n"},
};

// The operand of noexcept is not evaluated, so the throwing body below never runs; the compiler
// only checks the promise of each call form.
static_assert(noexcept(boundary_call(kHere, [] {})));
static_assert(noexcept(boundary_call(kHere, 0, []() -> int { throw 1; })));
static_assert(noexcept(boundary_call(
    kHere, []() noexcept {}, [] {})));

TEST(Boundary, VoidBodyReportsEveryKindOfThrowAndReturns) {
    for (const auto& c : kThrows) {
        bool after = false;
        ::testing::internal::CaptureStderr();
        boundary_call(kHere, [&] {
            // Throws on every row, so the next line is never reached; `after` staying false shows
            // that the exception left the body at this point.
            c.raise();
            after = true;
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.name;
        EXPECT_FALSE(after) << c.name;
    }
}

TEST(Boundary, ValuedBodyAnswersWithTheFallbackOnEveryKindOfThrow) {
    for (const auto& c : kThrows) {
        ::testing::internal::CaptureStderr();
        const char* answer = boundary_call(kHere, "fallback", [&]() -> const char* {
            c.raise();
            return "body";
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.name;
        EXPECT_STREQ(answer, "fallback") << c.name;
    }
}

TEST(Boundary, BodyThatSucceedsAnswersAndReportsNothing) {
    ::testing::internal::CaptureStderr();
    // Counts the body two lines down and the one given with a void fallback function, hence 2 at
    // the end.
    int calls = 0;
    boundary_call(kHere, [&] { ++calls; });
    EXPECT_EQ(boundary_call(kHere, false, [] { return true; }), true);
    EXPECT_EQ(boundary_call(kHere, std::string("fallback"), [] { return std::string("body"); }), "body");
    // The fallback is a nullptr_t but the answer must still carry the body's pointer, so the
    // result cannot take its type from the fallback alone.
    const char* null_fallback = boundary_call(kHere, nullptr, []() -> const char* { return "body"; });
    EXPECT_STREQ(null_fallback, "body");
    bool fallback_ran = false;
    EXPECT_EQ(boundary_call(
                  kHere,
                  [&]() noexcept {
                      fallback_ran = true;
                      return -1;
                  },
                  [] { return 5; }),
              5);
    boundary_call(
        kHere, [&]() noexcept { fallback_ran = true; }, [&] { ++calls; });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(fallback_ran) << "a fallback function runs only on failure";
}

TEST(Boundary, FallbackValueKeepsItsTypeAndValue) {
    ::testing::internal::CaptureStderr();
    // A lambda that only throws would deduce void, so these bodies name their return type. False
    // and true are both tried, so a fixed answer would fail one of them.
    EXPECT_EQ(boundary_call(kHere, false, []() -> bool { throw std::runtime_error("x"); }), false);
    EXPECT_EQ(boundary_call(kHere, true, []() -> bool { throw 1; }), true);
    EXPECT_EQ(boundary_call(kHere, nullptr, []() -> const char* { throw 1; }), nullptr);
    EXPECT_EQ(boundary_call(kHere, std::string("kept"), []() -> std::string { throw 1; }), "kept");
    (void)::testing::internal::GetCapturedStderr();
}

// A fallback function is the boundary's own answer, given after the failure
// is on record: for a void body the action, for a valued one the answer.
TEST(Boundary, FallbackFunctionRunsAfterTheReport) {
    ::testing::internal::CaptureStderr();
    // write_line also ends up in the captured text, so one string shows the order: first the
    // report, then the fallback's line.
    boundary_call(
        kHere, []() noexcept { pb::diag::write_line("answered"); },
        [] { throw std::runtime_error("no centre"); });
    const int answer = boundary_call(
        kHere,
        []() noexcept {
            pb::diag::write_line("answered 42");
            return 42;
        },
        []() -> int { throw 3; });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[test] entry failed: no centre\nanswered\n"
              "[test] entry failed: unknown error\nanswered 42\n");
    EXPECT_EQ(answer, 42);
}

// The fallback may itself run a guarded call: a reply that cannot even be
// built ends as the inner fallback.
TEST(Boundary, FallbackFunctionMayGuardItsOwnWork) {
    ::testing::internal::CaptureStderr();
    const char* answer = boundary_call(
        kHere,
        []() noexcept {
            // The enclosing fallback is noexcept, so an exception escaping it would end the
            // process. The inner call reports under kReply instead, and its null pointer becomes
            // the outer answer.
            return boundary_call(kReply, static_cast<const char*>(nullptr),
                                 []() -> const char* { throw std::bad_alloc(); });
        },
        []() -> const char* { throw std::bad_alloc(); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[test] entry failed: std::bad_alloc\n[test] reply failed: std::bad_alloc\n");
    EXPECT_EQ(answer, nullptr);
}

TEST(Boundary, DescribesExceptions) {
    EXPECT_EQ(pb::describe_exception(std::make_exception_ptr(std::logic_error("bad"))), "bad");
    EXPECT_EQ(pb::describe_exception(std::make_exception_ptr(12)), "unknown error");
    // std::rethrow_exception must not be given a null pointer, so a null needs an answer of its
    // own.
    EXPECT_EQ(pb::describe_exception(nullptr), "unknown error");
}

// A job's failure is its caller's answer: the same texts as a boundary's
// report, as the error, and nothing on standard error.
TEST(Boundary, JobCallAnswersWithWhatTheJobThrew) {
    for (const auto& c : kThrows) {
        bool after = false;
        ::testing::internal::CaptureStderr();
        const pb::Status st = pb::job_call([&] {
            c.raise();
            after = true;
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
        ASSERT_FALSE(st.ok()) << c.name;
        const std::string line = c.line;
        // The error holds only the part after the prefix: "disk gone" has to rebuild "[test] entry
        // failed: disk gone" and its newline.
        EXPECT_EQ("[test] entry failed: " + st.error() + "\n", line) << c.name;
        EXPECT_FALSE(after) << c.name;
    }
    int runs = 0;
    EXPECT_TRUE(pb::job_call([&] { ++runs; }).ok());
    EXPECT_EQ(runs, 1);
}

}  // namespace
