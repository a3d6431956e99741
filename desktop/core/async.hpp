#pragma once
// The async runtime behind the commands that wait on the system, on
// Boost.Asio: detached tasks, a separate pool for blocking jobs, a buffered
// one-value channel with timed receive, and the clock those waits run on.
//
// The clock is injectable so that long waits (the 120 s and 30 s of native
// requests) can be tested on a manual clock without waiting.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace pb::async {

// A clock that timed waits run on.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    // Seconds on this clock's own scale.
    virtual double now() const = 0;
    // Blocks on `cv` (with `lock` held on entry and exit) until `ready()` is
    // true or this clock reaches `deadline`. Returns ready().
    virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                            const std::function<bool()>& ready) = 0;
};

// The steady clock of the machine.
WaitClock& steady_clock();

// A clock moved by hand: waits end when advance() passes their deadline.
class ManualWaitClock final : public WaitClock {
public:
    ManualWaitClock();
    ~ManualWaitClock() override;
    double now() const override;
    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                    const std::function<bool()>& ready) override;
    void advance(double seconds);
    // How many threads are blocked in wait_until right now (tests use it to
    // know a waiter has started before advancing).
    std::size_t waiters() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

enum class RecvStatus { Value, Timeout, Closed };

template <class T>
struct Received {
    RecvStatus status;
    std::optional<T> value;
};

// A buffered one-value channel: a value sent before the receive starts is
// kept. When the sender is destroyed without sending, the receiver sees Closed.
template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<T> value;
        bool sent = false;  // stays set once the value is taken
        bool closed = false;
    };

public:
    class Sender {
    public:
        Sender() = default;
        explicit Sender(std::shared_ptr<State> s) : m_state(std::move(s)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept {
            close();
            m_state = std::move(other.m_state);
            return *this;
        }
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        ~Sender() { close(); }

        // Sends the value; false when a value was already sent.
        bool send(T v) {
            if (!m_state) return false;
            {
                std::lock_guard lock(m_state->mutex);
                if (m_state->sent || m_state->closed) return false;
                m_state->value = std::move(v);
                m_state->sent = true;
            }
            m_state->cv.notify_all();
            return true;
        }

    private:
        void close() {
            if (!m_state) return;
            {
                std::lock_guard lock(m_state->mutex);
                m_state->closed = true;
            }
            m_state->cv.notify_all();
            m_state.reset();
        }
        std::shared_ptr<State> m_state;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<State> s) : m_state(std::move(s)) {}

        // Waits up to `timeout_seconds` on `clock` for the value. The value
        // is handed out once; a later receive sees Closed or a time-out.
        Received<T> receive_for(double timeout_seconds, WaitClock& clock = steady_clock()) {
            std::unique_lock lock(m_state->mutex);
            const double deadline = clock.now() + timeout_seconds;
            clock.wait_until(lock, m_state->cv, deadline,
                             [this] { return m_state->value.has_value() || m_state->closed; });
            if (m_state->value) {
                Received<T> got{RecvStatus::Value, std::move(m_state->value)};
                m_state->value.reset();
                return got;
            }
            if (m_state->closed) return {RecvStatus::Closed, std::nullopt};
            return {RecvStatus::Timeout, std::nullopt};
        }

    private:
        std::shared_ptr<State> m_state;
    };

    static std::pair<Sender, Receiver> make() {
        auto s = std::make_shared<State>();
        return {Sender(s), Receiver(s)};
    }
};

// The process-wide runtime. It is created on first use and never destroyed,
// since detached tasks may still run at exit.
class Runtime {
public:
    static Runtime& shared();

    // Runs `task` detached on the worker pool.
    void spawn(std::function<void()> task);

    // How many spawned tasks (and jobs posted to serial queues) are queued
    // or running. A driver that must let
    // the work it started finish (before its next input, before exit) polls it.
    std::size_t tasks_in_hand() const;

    // Runs `job` on the blocking pool and waits for it. A job that throws
    // fails with "the job ended with a fatal error or was cancelled: <what>".
    template <class T>
    Result<T> run_blocking(std::function<T()> job);

    // The untyped core of run_blocking.
    Status run_blocking_void(std::function<void()> job);

    // Runs `job` detached on the blocking pool; fails only when no thread of
    // the pool exists and none can start. `job` must not throw.
    Status spawn_blocking(std::function<void()> job);

    // How many threads the blocking pool has started (they are never ended).
    std::size_t blocking_threads() const;
    // How many threads the worker pool has started (never ended either).
    std::size_t worker_threads() const;

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

private:
    Runtime();
    ~Runtime();
    struct Impl;
    Impl* m_impl;  // never freed: see shared()
};

template <class T>
Result<T> Runtime::run_blocking(std::function<T()> job) {
    std::optional<T> out;
    Status st = run_blocking_void([&] { out.emplace(job()); });
    if (!st.ok()) return Err{std::move(st).error()};
    return std::move(*out);
}

// Jobs run one at a time in the order they were queued, on the blocking
// pool. A queued job holds no thread while it waits: one job of the pool runs
// the queue until it is empty.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `job` and waits for it; errors as Runtime::run_blocking_void.
    // Called from a job of this queue, it runs `job` at once.
    Status run(std::function<void()> job);
    // Queues `job` without waiting for it: a task of the runtime (counted in
    // Runtime::tasks_in_hand until it ends) that holds no thread while it
    // waits its turn. A job that throws is reported as a failed task.
    void post(std::function<void()> job);
    // Jobs queued and not yet started.
    std::size_t waiting() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

enum class Detach { No, Yes };

// A started thread; join() waits for it unless it was detached.
class NamedThread {
public:
    NamedThread() = default;
    NamedThread(NamedThread&&) noexcept;
    NamedThread& operator=(NamedThread&&) noexcept;
    ~NamedThread();  // joins when still joinable
    void join();
    const std::string& name() const { return m_name; }

private:
    friend Result<NamedThread> start_thread(std::string, std::size_t, Detach, std::function<void()>);
    std::string m_name;
    unsigned long m_handle = 0;  // pthread_t
    bool m_joinable = false;
};

// Starts a thread with the given stack size (0: the default) through pthread
// attributes. Linux limits thread names to 15 bytes, so the OS name is
// shortened while `name` is kept; failing to set the name is not a failure to
// start. The error text is the OS's description of why the thread could not start.
Result<NamedThread> start_thread(std::string name, std::size_t stack_size, Detach detach,
                                 std::function<void()> body);

// The calling thread's name as given to start_thread ("" for other threads).
const std::string& current_thread_name();

}  // namespace pb::async
