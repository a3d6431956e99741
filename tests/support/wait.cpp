/*
 * The polling loop behind Wait: the condition is checked before the deadline, so it is tried at
 * least once even with a deadline of zero.
 */
#include "support/wait.hpp"

#include <thread>

namespace pb::testing {

::testing::AssertionResult Wait::until(const std::function<bool()>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    for (;;) {
        if (done()) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline) break;
        // The hook is optional, and calling an empty std::function throws.
        if (m_between) m_between();
        std::this_thread::sleep_for(m_step);
    }
    return ::testing::AssertionFailure()
           << "gave up waiting for " << m_what << " after " << m_deadline.count() << " ms";
}

}  // namespace pb::testing
