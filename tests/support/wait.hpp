#pragma once
// The one way tests wait for something another thread does: poll a
// condition every step until it holds or the deadline passes, optionally
// running something between polls (a manual main queue, say). On a timeout
// the result names what was awaited, so the failure reads on its own.
//
//   ASSERT_TRUE(wait_until("the answer", [&] { return answered; }));
//   ASSERT_TRUE(Wait("the reply").every(2ms).between_polls([&] { queue.run_pending(); }).until(done));

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace pb::testing {

inline constexpr std::chrono::milliseconds kWaitDeadline{10'000};
inline constexpr std::chrono::milliseconds kWaitStep{1};

class Wait {
public:
    explicit Wait(std::string what) : m_what(std::move(what)) {}

    Wait& within(std::chrono::milliseconds deadline) {
        m_deadline = deadline;
        return *this;
    }
    Wait& every(std::chrono::milliseconds step) {
        m_step = step;
        return *this;
    }
    Wait& between_polls(std::function<void()> run) {
        m_between = std::move(run);
        return *this;
    }

    // Checks `done` at once, then after each step until a check finds the
    // deadline passed; a condition met during the last pause still counts.
    ::testing::AssertionResult until(const std::function<bool()>& done) const;

private:
    std::string m_what;
    std::chrono::milliseconds m_deadline = kWaitDeadline;
    std::chrono::milliseconds m_step = kWaitStep;
    std::function<void()> m_between;
};

inline ::testing::AssertionResult wait_until(std::string what, const std::function<bool()>& done) {
    return Wait(std::move(what)).until(done);
}

}  // namespace pb::testing
