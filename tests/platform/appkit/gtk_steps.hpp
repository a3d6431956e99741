#pragma once
// The steps of a GTK case, run one after another on GLib's default main
// context (where the GTK main queue's work runs too): each step ends by
// calling `next`, at once or later. A wait that does not come true within
// kStepDeadline fails the case and ends the run; so does the run's own
// deadline, kept below CTest's limit for a GTK case so its message shows.

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pb::testing::steps {

using Next = std::function<void()>;
using Step = std::function<void(Next)>;

inline constexpr double kStepDeadline = 10;
inline constexpr double kRunDeadline = 100;

inline double seconds_now() {
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

// A step that runs `fn` and goes on.
inline Step act(std::function<void()> fn) {
    return [fn = std::move(fn)](Next next) {
        fn();
        next();
    };
}

namespace detail {

// True while the run that made a wait goes on: a wait left over from a run
// that ended does nothing more.
inline std::shared_ptr<bool>& running() {
    static std::shared_ptr<bool> flag = std::make_shared<bool>(false);
    return flag;
}

struct Poll {
    std::string what;
    std::function<bool()> done;
    Next next;
    double deadline = 0;
    bool quiet = false;
    std::shared_ptr<bool> running = detail::running();
};

inline gboolean poll_once(gpointer data) {
    auto* p = static_cast<Poll*>(data);
    if (!*p->running) return G_SOURCE_REMOVE;
    if (p->done()) {
        p->next();
        return G_SOURCE_REMOVE;
    }
    if (seconds_now() > p->deadline) {
        if (p->quiet) {
            p->next();
        } else {
            ADD_FAILURE() << "gave up waiting for " << p->what;
        }
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

inline void poll(std::string what, std::function<bool()> done, Next next, bool quiet) {
    if (done()) return next();
    auto* p =
        new Poll{std::move(what), std::move(done), std::move(next), seconds_now() + kStepDeadline, quiet};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 2, &poll_once, p, +[](gpointer data) { delete static_cast<Poll*>(data); });
}

}  // namespace detail

// A step that waits until `done` holds, checking it every 2 ms while GTK's
// loop runs; the run ends with a failure when it does not within the step's
// deadline.
inline Step until(std::string what, std::function<bool()> done) {
    return [what = std::move(what), done = std::move(done)](Next next) {
        detail::poll(what, done, std::move(next), false);
    };
}

// The same wait as a part of a step: `then` runs once `done` holds, or after
// the step's deadline without a failure (the caller judges what came).
inline void wait_then(std::function<bool()> done, Next then) {
    detail::poll("", std::move(done), std::move(then), true);
}

// Runs the steps in turn; returns when the last one went on, when a step
// failed (fatally, or a wait that gave up), or at the run's deadline.
inline void run(std::vector<Step> steps) {
    const double deadline = seconds_now() + kRunDeadline;
    detail::running() = std::make_shared<bool>(true);
    // Wakes the loop now and then, so the deadline is seen.
    const guint tick = g_timeout_add(
        50, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    for (auto& step : steps) {
        if (::testing::Test::HasFailure()) break;
        auto went_on = std::make_shared<bool>(false);
        step([went_on] { *went_on = true; });
        while (!*went_on && !::testing::Test::HasFailure()) {
            if (seconds_now() > deadline) {
                ADD_FAILURE() << "the run did not end within " << kRunDeadline << " s";
                break;
            }
            g_main_context_iteration(nullptr, TRUE);
        }
    }
    g_source_remove(tick);
    *detail::running() = false;
}

}  // namespace pb::testing::steps
