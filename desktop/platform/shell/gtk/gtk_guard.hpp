#pragma once
// GLib calls back into C: nothing may unwind through it. Every callback of
// this backend runs its body through guarded(), which reports a failure on
// standard error and returns.

#include <exception>
#include <utility>

#include "core/diagnostics.hpp"

namespace pb::shell::gtk {

template <class F>
void guarded(const char* what, F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (const std::exception& e) {
        try {
            diag::report("gtk", what, e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            diag::report("gtk", what, "unknown exception");
        } catch (...) {
        }
    }
}

}  // namespace pb::shell::gtk
