#pragma once
// The one place where exceptions stop. Wherever control leaves our C++ for
// a caller that cannot take an exception (the native module's C entry
// points, a thread's entry, a task run by a pool, a C library's callback),
// the body runs inside boundary_call: anything it throws is reported on
// standard error as "[prefix] phrase: what" and the boundary gives its own
// answer instead. Where a failure is the caller's answer rather than a
// report (a job whose caller waits for it), job_call turns it into an error.

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/result.hpp"

namespace pb {

// Names a boundary in its report.
struct Boundary {
    std::string_view prefix;
    std::string_view phrase;
};

// What an exception says: what() of a std::exception, "unknown error" for
// anything else.
std::string describe_exception(std::exception_ptr error);

namespace detail {
// Reports the exception being handled at `where`. A report that cannot be
// written (no memory for the line) is dropped: the boundary must still answer.
void report_boundary_failure(const Boundary& where) noexcept;
}  // namespace detail

// Runs `body`, which returns nothing; a failure is reported and ends there.
template <class Body>
void boundary_call(const Boundary& where, Body&& body) noexcept {
    static_assert(std::is_void_v<std::invoke_result_t<Body&>>, "a body with a value needs a fallback");
    try {
        body();
    } catch (...) {
        detail::report_boundary_failure(where);
    }
}

// Runs `body` and answers with what it returns. When it throws, the failure
// is reported and the answer is `fallback`: a value of the body's type, or a
// noexcept function called after the report (for a body without a value, or
// an answer that must be built, such as a callback to call).
template <class Fallback, class Body>
std::invoke_result_t<Body&> boundary_call(const Boundary& where, Fallback&& fallback, Body&& body) noexcept {
    using Answer = std::invoke_result_t<Body&>;
    constexpr bool kComputed = std::is_invocable_v<Fallback&>;
    if constexpr (kComputed) {
        static_assert(std::is_nothrow_invocable_r_v<Answer, Fallback&>,
                      "a fallback function must not throw and must give the body's answer");
    } else {
        static_assert(!std::is_void_v<Answer>, "a body without a value takes a fallback function");
        static_assert(std::is_nothrow_constructible_v<Answer, Fallback&&>,
                      "the fallback must become the body's answer without throwing");
    }
    try {
        return body();
    } catch (...) {
        detail::report_boundary_failure(where);
    }
    if constexpr (kComputed) {
        return fallback();
    } else {
        return Answer(std::forward<Fallback>(fallback));
    }
}

// Runs `job`, whose caller takes its failure as an answer: anything it
// throws becomes the error, with what describe_exception says.
template <class Job>
Status job_call(Job&& job) {
    try {
        job();
    } catch (...) {
        return Err{describe_exception(std::current_exception())};
    }
    return ok_status();
}

}  // namespace pb
