#pragma once
// The end of a program whose detached threads may still run: std::_Exit,
// without static destructors or exit handlers. A sanitizer build looks for
// leaks first, which _Exit would skip: a leak ends the process with the
// checker's report and its failure status.

#if defined(__SANITIZE_ADDRESS__)
#define PB_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PB_LEAK_CHECK_AT_EXIT 1
#endif
#endif

#ifdef PB_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace pb::app {

inline void check_leaks_before_exit() {
#ifdef PB_LEAK_CHECK_AT_EXIT
    __lsan_do_leak_check();
#endif
}

}  // namespace pb::app
