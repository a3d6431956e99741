#include "core/boundary.hpp"

#include "core/diagnostics.hpp"

namespace pb {

std::string describe_exception(std::exception_ptr error) {
    if (!error) return "unknown error";
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

namespace detail {

void report_boundary_failure(const Boundary& where) noexcept {
    try {
        diag::report(where.prefix, where.phrase, describe_exception(std::current_exception()));
    } catch (...) {
        // Only building the line can fail; nothing is left to tell it with.
    }
}

}  // namespace detail
}  // namespace pb
