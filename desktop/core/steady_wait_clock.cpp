// The machine's steady clock as the clock of timed waits.

#include <algorithm>
#include <chrono>

#include "core/async.hpp"

namespace pb::async {
namespace {

class SteadyWaitClock final : public WaitClock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                    const std::function<bool()>& ready) override {
        using namespace std::chrono;
        const double left = deadline - now();
        if (!(left > 0)) return ready();
        // Cap the wait so that an absurd time-out cannot overflow the clock.
        const auto span = duration<double>(std::min(left, 1e9));
        return cv.wait_for(lock, duration_cast<steady_clock::duration>(span), ready);
    }
};

}  // namespace

WaitClock& steady_clock() {
    static SteadyWaitClock* clock = new SteadyWaitClock();  // never destroyed: detached threads wait on it
    return *clock;
}

}  // namespace pb::async
