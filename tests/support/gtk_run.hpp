#pragma once
// Runs a GTK test's steps one after another on the GTK main loop. Each step
// gets `next` to call once it is done; a reaper armed below the CTest limit
// fails the test with a message naming the step that never ended, and ends
// the run instead of letting the case hang. When the loop cannot get to the
// reaper (a step blocked the GTK thread), a watchdog thread ends the process
// with the same message a little later, still below the limit.
//
// On a loop of its own:
//
//   testing::GtkRun<> run;
//   EXPECT_TRUE(run.run({run.act([&] { window.show(); }),
//                        run.until("the window mapped", [&] { return mapped(window); })}));
//
// Inside a loop someone else runs (the program's), with a context handed to
// every step:
//
//   testing::GtkRun<GtkApp> run([&] { app.handle().exit(0); });
//   options.on_started = [&](GtkApp&) { run.arm(); };
//   options.on_ready = [&](GtkApp& app) { run.start(std::move(steps), app); };
//
// Everything runs on the GTK thread; the object outlives the loop it runs in.

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "support/child_process.hpp"
#include "support/test_limits.hpp"

namespace pb::testing {

// How long a whole run may take, counted from the test's start (CTest runs
// one case per process, so what the test did before the run counts too), and
// how much longer the watchdog gives a loop that cannot run the reaper.
inline constexpr std::chrono::seconds kGtkRunDeadline = kReaperLimit - std::chrono::seconds(15);
inline constexpr std::chrono::seconds kGtkWatchdogGrace{10};
// How long one `until` step waits, and how often it looks.
inline constexpr std::chrono::milliseconds kGtkStepDeadline{20'000};
inline constexpr std::chrono::milliseconds kGtkPollStep{20};

static_assert(kGtkRunDeadline + kGtkWatchdogGrace < kReaperLimit, "the watchdog ends a run below the limit");
static_assert(kGtkStepDeadline < kGtkRunDeadline, "a step gives up before its run");

// Calls `fn` once on the default main context after `delay`; the source's id.
inline guint gtk_after(std::chrono::milliseconds delay, std::function<void()> fn) {
    return g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// What a poll does when its deadline passes: fail the test, naming what it
// awaited, or go on quietly (for a caller that judges the outcome itself).
enum class AtDeadline { fail, go_on };

// The one polling wait of the GTK tests: calls `then` on the default main
// context once `done` holds, looking at once and then every kGtkPollStep
// while the loop runs; once `deadline` has passed on the monotonic clock it
// calls `then` anyway. `stop`, when given, ends the poll without calling
// `then` (a run that is over).
struct PollOptions {
    std::chrono::milliseconds deadline = kGtkStepDeadline;
    std::chrono::milliseconds step = kGtkPollStep;
    AtDeadline at_deadline = AtDeadline::fail;
    std::function<bool()> stop;
    // Added to the failure's text (what was last seen).
    std::function<std::string()> seen;
};

// The same with a look that answers later (a script run in a page, another
// program): `look` gets the function to call with its answer, and the next
// look starts a step after the answer.
inline void gtk_poll_async(std::string what, std::function<void(std::function<void(bool)>)> look,
                           std::function<void()> then, PollOptions options = {}) {
    struct Poll {
        std::string what;
        std::function<void(std::function<void(bool)>)> look;
        std::function<void()> then;
        PollOptions options;
        std::chrono::steady_clock::time_point until;
        static void next(std::shared_ptr<Poll> p) {
            if (p->options.stop && p->options.stop()) return;
            p->look([p](bool done) {
                if (p->options.stop && p->options.stop()) return;
                if (done) return p->then();
                if (std::chrono::steady_clock::now() >= p->until) {
                    if (p->options.at_deadline == AtDeadline::fail)
                        ADD_FAILURE()
                            << "gave up waiting for " << p->what << " after " << p->options.deadline.count()
                            << " ms" << (p->options.seen ? ": " + p->options.seen() : std::string());
                    return p->then();
                }
                gtk_after(p->options.step, [p] { next(p); });
            });
        }
    };
    const auto until = std::chrono::steady_clock::now() + options.deadline;
    Poll::next(std::make_shared<Poll>(
        Poll{std::move(what), std::move(look), std::move(then), std::move(options), until}));
}

inline void gtk_poll(std::string what, std::function<bool()> done, std::function<void()> then,
                     PollOptions options = {}) {
    gtk_poll_async(
        std::move(what), [done = std::move(done)](std::function<void(bool)> answer) { answer(done()); },
        std::move(then), std::move(options));
}

// Runs what the default main context has ready, a bounded number of
// dispatches (a ticking animation keeps it busy for ever).
inline void drain_gtk_events(int at_most = 10'000) {
    for (int i = 0; i < at_most && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
}

// Calls `done` on the default main context once `child` has ended, while
// the loop runs on; at `deadline` the child is killed and `done` gets that.
inline void gtk_when_exited(std::shared_ptr<Child> child, std::function<void(Exit)> done,
                            std::chrono::milliseconds deadline = kChildRunDeadline) {
    struct Waiter {
        std::shared_ptr<Child> child;
        std::function<void(Exit)> done;
        guint fd_source = 0;
        guint deadline_source = 0;
        void end(Exit exit) {
            if (fd_source != 0) g_source_remove(fd_source);
            if (deadline_source != 0) g_source_remove(deadline_source);
            auto then = std::move(done);
            auto keep = std::move(child);
            delete this;
            then(exit);
        }
    };
    if (!child->started()) return done(Exit{});
    auto* waiter = new Waiter{child, std::move(done)};
    waiter->fd_source = g_unix_fd_add(
        child->exit_fd(), G_IO_IN,
        [](gint, GIOCondition, gpointer data) -> gboolean {
            auto* w = static_cast<Waiter*>(data);
            w->fd_source = 0;
            w->end(w->child->wait());
            return G_SOURCE_REMOVE;
        },
        waiter);
    waiter->deadline_source = g_timeout_add(
        static_cast<guint>(deadline.count()),
        [](gpointer data) -> gboolean {
            auto* w = static_cast<Waiter*>(data);
            w->deadline_source = 0;
            w->end(w->child->kill());
            return G_SOURCE_REMOVE;
        },
        waiter);
}

template <class... Context>
class GtkRun {
public:
    using Next = std::function<void()>;
    using Step = std::function<void(Context&..., Next)>;

    // `finish` ends the loop the steps run in (run() quits its own loop as
    // well). `deadline` counts from arm(), and ends no later than
    // kGtkRunDeadline after the test's start; the watchdog fires
    // `watchdog_grace` after it.
    explicit GtkRun(std::function<void()> finish = {}, std::chrono::milliseconds deadline = kGtkRunDeadline,
                    std::chrono::milliseconds watchdog_grace = kGtkWatchdogGrace)
        : m_state(std::make_shared<State>()) {
        m_state->finish = std::move(finish);
        m_state->deadline = deadline;
        m_state->grace = watchdog_grace;
    }
    ~GtkRun() {
        m_state->over = true;
        disarm();
    }
    GtkRun(const GtkRun&) = delete;
    GtkRun& operator=(const GtkRun&) = delete;

    // Starts the deadline now (for a loop that does more before the steps
    // start, such as loading a page). start() arms it when this was not called.
    void arm() {
        if (m_state->reaper != 0) return;
        m_state->started_at = std::chrono::steady_clock::now();
        // The test's own time so far comes out of the run's.
        const auto since_start =
            std::chrono::milliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count() -
                                      ::testing::UnitTest::GetInstance()->start_timestamp());
        m_state->deadline =
            std::clamp(kGtkRunDeadline - since_start, std::chrono::milliseconds(0), m_state->deadline);
        std::weak_ptr<State> weak = m_state;
        m_state->reaper = gtk_after(m_state->deadline, [weak] {
            auto s = weak.lock();
            if (!s) return;
            s->reaper = 0;
            if (s->over) return;
            ADD_FAILURE() << s->what_is_late();
            s->timed_out = true;
            s->end();
        });
        m_state->watchdog.start(m_state->deadline + m_state->grace, [weak = m_state->weak_description()] {
            // Off the GTK thread: only the text made when the step began.
            std::string text = "the run's loop did not end after its reaper";
            if (auto d = weak.lock()) {
                std::lock_guard lock(d->mutex);
                text += " (" + d->text + ")";
            }
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        });
    }

    // Runs `steps` from the first, each with `context`, on the running loop;
    // returns at once. The run ends (finish) after the last step, on a fatal
    // failure, or when the reaper fires.
    void start(std::vector<Step> steps, Context&... context) {
        arm();
        m_state->steps = std::move(steps);
        m_state->context = std::tuple<Context*...>(&context...);
        m_state->run_step(m_state, 0);
    }

    // Runs `steps` on a loop of its own until they end, then runs what the
    // loop still has ready; failed when the reaper had to end them.
    ::testing::AssertionResult run(std::vector<Step> steps, Context&... context) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        auto given = m_state->finish;
        m_state->finish = [given, loop] {
            if (given) given();
            g_main_loop_quit(loop);
        };
        m_state->steps = std::move(steps);
        m_state->context = std::tuple<Context*...>(&context...);
        arm();
        std::weak_ptr<State> weak = m_state;
        gtk_after(std::chrono::milliseconds(0), [weak] {
            if (auto s = weak.lock()) s->run_step(s, 0);
        });
        if (!m_state->over) g_main_loop_run(loop);
        disarm();
        drain_gtk_events();
        m_state->finish = given;
        g_main_loop_unref(loop);
        if (m_state->timed_out) return ::testing::AssertionFailure() << "the run was ended by its reaper";
        return ::testing::AssertionSuccess();
    }

    // Ends the run now (a step that gives up).
    void finish() { m_state->end(); }

    // Stops the reaper and the watchdog: call once the loop has returned
    // (the destructor does too).
    void disarm() {
        if (m_state->reaper != 0) g_source_remove(m_state->reaper);
        m_state->reaper = 0;
        m_state->watchdog.stop();
    }

    bool over() const { return m_state->over; }
    bool timed_out() const { return m_state->timed_out; }

    // A step that runs `fn` and goes on.
    static Step act(std::function<void()> fn) {
        return [fn = std::move(fn)](Context&..., Next next) {
            fn();
            next();
        };
    }

    // A step that waits until `done` holds, looking every kGtkPollStep while
    // the loop runs; after `deadline` it fails the test and goes on.
    Step until(std::string what, std::function<bool()> done,
               std::chrono::milliseconds deadline = kGtkStepDeadline) const {
        std::weak_ptr<State> weak = m_state;
        return [weak, what = std::move(what), done = std::move(done), deadline](Context&..., Next next) {
            PollOptions options;
            options.deadline = deadline;
            options.stop = [weak] {
                auto s = weak.lock();
                return !s || s->over;
            };
            gtk_poll(what, done, std::move(next), std::move(options));
        };
    }

private:
    // Text the watchdog may read from its own thread.
    struct Description {
        std::mutex mutex;
        std::string text;
    };

    // A thread that calls `fire` when it is not stopped in time.
    class Watchdog {
    public:
        ~Watchdog() { stop(); }
        void start(std::chrono::milliseconds after, std::function<void()> fire) {
            stop();
            m_stopped = false;
            m_thread = std::thread([this, after, fire = std::move(fire)] {
                std::unique_lock lock(m_mutex);
                if (!m_cv.wait_for(lock, after, [this] { return m_stopped; })) fire();
            });
        }
        void stop() {
            {
                std::lock_guard lock(m_mutex);
                m_stopped = true;
            }
            m_cv.notify_all();
            if (m_thread.joinable()) m_thread.join();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_cv;
        bool m_stopped = true;
        std::thread m_thread;
    };

    struct State {
        std::function<void()> finish;
        std::chrono::milliseconds deadline{};
        std::chrono::milliseconds grace{};
        std::chrono::steady_clock::time_point started_at{};
        std::vector<Step> steps;
        std::tuple<Context*...> context{};
        std::size_t current = 0;
        guint reaper = 0;
        bool over = false;
        bool timed_out = false;
        std::shared_ptr<Description> description = std::make_shared<Description>();
        Watchdog watchdog;

        std::weak_ptr<Description> weak_description() const { return description; }

        std::string what_is_late() const {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::steady_clock::now() - started_at);
            std::string text = "the GTK run did not end within " + std::to_string(seconds.count()) + " s: ";
            if (steps.empty() || current >= steps.size())
                text += "its steps had not started";
            else
                text += "step " + std::to_string(current + 1) + " of " + std::to_string(steps.size()) +
                        " never called next";
            return text;
        }

        void end() {
            if (over) return;
            over = true;
            if (finish) finish();
        }

        static void run_step(const std::shared_ptr<State>& self, std::size_t i) {
            if (self->over) return;
            if (i >= self->steps.size() || ::testing::Test::HasFatalFailure()) return self->end();
            self->current = i;
            {
                std::lock_guard lock(self->description->mutex);
                self->description->text = "step " + std::to_string(i + 1) + " of " +
                                          std::to_string(self->steps.size()) + " was running";
            }
            std::weak_ptr<State> weak = self;
            auto called = std::make_shared<bool>(false);
            Next next = [weak, i, called] {
                auto s = weak.lock();
                if (!s || s->over) return;
                if (*called) {
                    ADD_FAILURE() << "step " << i + 1 << " called next twice";
                    return;
                }
                *called = true;
                // The next step starts from the loop, not inside this one's callback.
                gtk_after(std::chrono::milliseconds(0), [weak, i] {
                    if (auto later = weak.lock()) run_step(later, i + 1);
                });
            };
            // A copy: a step may outlive the vector's element it came from.
            Step step = self->steps[i];
            std::apply([&](Context*... c) { step(*c..., std::move(next)); }, self->context);
        }
    };

    std::shared_ptr<State> m_state;
};

}  // namespace pb::testing
