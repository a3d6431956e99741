// The runtime's two pools are Asio io_contexts whose threads are added on
// demand: a pool starts a thread whenever it has more jobs in hand than
// threads, up to its cap. Tasks here block (a native request waits up to
// 120 s), so a fixed-size pool would make later requests queue behind
// earlier ones and time out late.

#include "core/async.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <list>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "core/boundary.hpp"
#include "core/diagnostics.hpp"

namespace pb::async {
namespace {

// Linux allows 15 bytes of thread name plus the terminating NUL.
constexpr std::size_t kOsThreadNameBytes = 15;

thread_local std::string t_thread_name;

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

// The OS name: the first 15 bytes, cut back to a UTF-8 scalar boundary.
std::string os_thread_name(const std::string& name) {
    if (name.size() <= kOsThreadNameBytes) return name;
    std::size_t cut = kOsThreadNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) --cut;
    return name.substr(0, cut);
}

struct ThreadStart {
    std::string name;
    std::string failure;  // the report's phrase, made before the thread starts
    std::function<void()> body;
};

extern "C" void* thread_entry(void* arg) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    boundary_call(Boundary{"runtime", start->failure}, [&] {
        t_thread_name = start->name;
        // A name that cannot be set leaves the thread running unnamed.
        (void)::pthread_setname_np(::pthread_self(), os_thread_name(start->name).c_str());
        start->body();
    });
    return nullptr;
}

class ElasticPool;
// The pool whose thread this is, for telling its blocking waits.
thread_local ElasticPool* t_pool = nullptr;

class ElasticPool {
public:
    // At most `runnable` threads run jobs that are not in a blocking wait;
    // a job's wait lets another thread start in its place, up to `max_threads`.
    ElasticPool(std::string thread_name, std::size_t max_threads, std::size_t runnable)
        : m_name(std::move(thread_name)),
          m_max(max_threads),
          m_runnable(runnable),
          m_guard(m_context.get_executor()) {}

    // Jobs posted and not yet finished.
    std::size_t in_hand() const { return m_in_hand.load(); }

    std::size_t threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

    // Queues `job`; fails only when no thread exists and none can start.
    Status post(std::function<void()> job) {
        m_in_hand.fetch_add(1);
        if (Status st = ensure_threads(); !st.ok()) {
            m_in_hand.fetch_sub(1);
            return st;
        }
        boost::asio::post(m_context, [this, job = std::move(job)] {
            job();
            m_in_hand.fetch_sub(1);
        });
        return ok_status();
    }

    // Brackets a blocking wait of a job on this pool's thread; the wait
    // counts as no running thread, so a queued job gets one meanwhile.
    void begin_wait() {
        {
            std::lock_guard lock(m_mutex);
            ++m_waiting;
        }
        (void)ensure_threads();
    }
    void end_wait() {
        std::lock_guard lock(m_mutex);
        --m_waiting;
    }

private:
    // Starts threads until there is one per job in hand, the running ones
    // (those not in a blocking wait) at most m_runnable, all at most m_max.
    // The counts are read under the lock, so posts racing each other cannot
    // leave a job without a thread.
    Status ensure_threads() {
        std::lock_guard lock(m_mutex);
        while (m_threads < m_in_hand.load() && m_threads - m_waiting < m_runnable && m_threads < m_max) {
            auto started = start_thread(m_name, 0, Detach::Yes, [this] {
                t_pool = this;
                m_context.run();
            });
            if (!started.ok()) {
                // Existing threads will get to the job later.
                if (m_threads > 0) return ok_status();
                return Err{std::move(started).error()};
            }
            ++m_threads;
        }
        return ok_status();
    }

    std::string m_name;
    std::size_t m_max;
    std::size_t m_runnable;
    boost::asio::io_context m_context;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_guard;
    std::mutex m_mutex;
    std::size_t m_threads = 0;
    std::size_t m_waiting = 0;  // guarded by m_mutex
    std::atomic<std::size_t> m_in_hand{0};
};

// Marks the calling thread's wait when it belongs to a pool.
class PoolWait {
public:
    PoolWait() : m_pool(t_pool) {
        if (m_pool) m_pool->begin_wait();
    }
    ~PoolWait() {
        if (m_pool) m_pool->end_wait();
    }
    PoolWait(const PoolWait&) = delete;
    PoolWait& operator=(const PoolWait&) = delete;

private:
    ElasticPool* m_pool;
};

// Jobs posted to serial queues and not yet finished; they are tasks in hand.
std::atomic<std::size_t> g_queued_tasks{0};

std::size_t worker_runnable_limit() {
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

constexpr std::string_view kJobFailed = "the job ended with a fatal error or was cancelled";

constexpr Boundary kTaskBoundary{"runtime", "task failed"};

}  // namespace

WaitClock& steady_clock() {
    static SteadyWaitClock* clock = new SteadyWaitClock();  // never destroyed: detached threads wait on it
    return *clock;
}

// ---------------------------------------------------------------------------
// ManualWaitClock
//
// A waiter never holds its own mutex and the clock's together: it registers
// and unregisters with its mutex released. advance() holds the clock's mutex
// while it locks each registered waiter's mutex to notify it, so a waiter
// that has checked the time but not yet slept cannot miss the wake-up, and a
// waiter cannot go away while advance() is touching it.

struct ManualWaitClock::Impl {
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable* cv;
    };
    mutable std::mutex mutex;
    std::list<Waiter> waiters;
    std::atomic<double> now{0.0};
};

ManualWaitClock::ManualWaitClock() : m_impl(std::make_unique<Impl>()) {}
ManualWaitClock::~ManualWaitClock() = default;

double ManualWaitClock::now() const {
    return m_impl->now.load();
}

bool ManualWaitClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                 double deadline, const std::function<bool()>& ready) {
    if (ready()) return true;
    std::list<Impl::Waiter>::iterator self;
    lock.unlock();
    {
        std::lock_guard clock_lock(m_impl->mutex);
        self = m_impl->waiters.insert(m_impl->waiters.end(), Impl::Waiter{lock.mutex(), &cv});
    }
    lock.lock();
    while (!ready() && m_impl->now.load() < deadline) cv.wait(lock);
    lock.unlock();
    {
        std::lock_guard clock_lock(m_impl->mutex);
        m_impl->waiters.erase(self);
    }
    lock.lock();
    return ready();
}

void ManualWaitClock::advance(double seconds) {
    if (!(seconds > 0)) return;
    m_impl->now.store(m_impl->now.load() + seconds);
    std::lock_guard clock_lock(m_impl->mutex);
    for (const auto& waiter : m_impl->waiters) {
        { std::lock_guard waiter_lock(*waiter.mutex); }
        waiter.cv->notify_all();
    }
}

std::size_t ManualWaitClock::waiters() const {
    std::lock_guard clock_lock(m_impl->mutex);
    return m_impl->waiters.size();
}

// ---------------------------------------------------------------------------
// Runtime

// Tasks block only through run_blocking and SerialQueue::run, which let
// another worker start meanwhile, so the running workers are bounded by the
// cores and the waiting ones by what waits (native requests are bounded).
// Blocking jobs wait by design: one thread each.
struct Runtime::Impl {
    ElasticPool workers{"pb-worker", 256, worker_runnable_limit()};
    ElasticPool blocking{"pb-blocking", 512, 512};
};

Runtime::Runtime() : m_impl(new Impl()) {}
Runtime::~Runtime() = default;  // never runs: the shared runtime is leaked on purpose

Runtime& Runtime::shared() {
    static Runtime* runtime = new Runtime();
    return *runtime;
}

void Runtime::spawn(std::function<void()> task) {
    Status st = m_impl->workers.post([task = std::move(task)] { boundary_call(kTaskBoundary, task); });
    if (!st.ok()) diag::report("runtime", "cannot start task", st.error());
}

std::size_t Runtime::tasks_in_hand() const {
    return m_impl->workers.in_hand() + g_queued_tasks.load();
}

Status Runtime::run_blocking_void(std::function<void()> job) {
    struct Outcome {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::string error;  // empty when the job succeeded
        bool failed = false;
    };
    if (t_pool == &m_impl->workers) {
        // A task's own thread would only wait for the job: it runs it, as one
        // waiting worker, instead of holding a second thread.
        PoolWait wait;
        try {
            job();
        } catch (...) {
            return Err{std::string(kJobFailed) + ": " + describe_exception(std::current_exception())};
        }
        return ok_status();
    }
    auto outcome = std::make_shared<Outcome>();
    Status posted = m_impl->blocking.post([outcome, &job] {
        std::string error;
        bool failed = false;
        try {
            job();
        } catch (...) {
            failed = true;
            error = describe_exception(std::current_exception());
        }
        {
            std::lock_guard lock(outcome->mutex);
            outcome->done = true;
            outcome->failed = failed;
            outcome->error = std::move(error);
        }
        outcome->cv.notify_all();
    });
    if (!posted.ok()) return Err{std::string(kJobFailed) + ": " + posted.error()};

    std::unique_lock lock(outcome->mutex);
    outcome->cv.wait(lock, [&] { return outcome->done; });
    if (outcome->failed) return Err{std::string(kJobFailed) + ": " + outcome->error};
    return ok_status();
}

Status Runtime::spawn_blocking(std::function<void()> job) {
    return m_impl->blocking.post(std::move(job));
}

std::size_t Runtime::blocking_threads() const {
    return m_impl->blocking.threads();
}

std::size_t Runtime::worker_threads() const {
    return m_impl->workers.threads();
}

// ---------------------------------------------------------------------------
// SerialQueue

struct SerialQueue::State {
    struct Entry {
        std::function<void()> job;
        bool done = false;
        bool failed = false;
        bool posted = false;  // by post(): nobody waits for it
        std::string error;
    };
    mutable std::mutex mutex;
    std::condition_variable cv;  // an entry is done
    std::deque<std::shared_ptr<Entry>> queue;
    bool draining = false;

    // Runs the queue until it is empty; the one job of the pool it holds.
    void drain() {
        const State* outer = t_draining;
        t_draining = this;
        std::unique_lock lock(mutex);
        while (!queue.empty()) {
            auto entry = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            std::string message;
            bool failed = false;
            try {
                entry->job();
            } catch (...) {
                failed = true;
                message = describe_exception(std::current_exception());
            }
            entry->job = nullptr;
            if (entry->posted) {
                if (failed) diag::report("runtime", "task failed", message);
                g_queued_tasks.fetch_sub(1);
            }
            lock.lock();
            entry->done = true;
            entry->failed = failed;
            entry->error = std::move(message);
            cv.notify_all();
        }
        draining = false;
        lock.unlock();
        t_draining = outer;
    }

    // Queues `entry`, starting a drain when none runs. A drain that cannot
    // start fails every entry still queued.
    void push(std::unique_lock<std::mutex>& lock, std::shared_ptr<Entry> entry,
              const std::shared_ptr<State>& self);
    void start_drain(std::unique_lock<std::mutex>& lock, const std::shared_ptr<State>& self);

    // The queue whose drain runs on this thread.
    static thread_local const State* t_draining;
};

thread_local const SerialQueue::State* SerialQueue::State::t_draining = nullptr;

void SerialQueue::State::push(std::unique_lock<std::mutex>& lock, std::shared_ptr<Entry> entry,
                              const std::shared_ptr<State>& self) {
    queue.push_back(std::move(entry));
    if (!draining) start_drain(lock, self);
}

void SerialQueue::State::start_drain(std::unique_lock<std::mutex>& lock, const std::shared_ptr<State>& self) {
    draining = true;
    lock.unlock();
    // The state outlives the queue object while a drain runs.
    Status posted = Runtime::shared().spawn_blocking([state = self] { state->drain(); });
    lock.lock();
    if (posted.ok()) return;
    // Nothing runs the queue: fail every job still in it.
    draining = false;
    for (auto& waiting : queue) {
        waiting->done = true;
        waiting->failed = true;
        waiting->error = posted.error();
        if (waiting->posted) {
            waiting->job = nullptr;
            diag::report("runtime", "cannot start task", posted.error());
            g_queued_tasks.fetch_sub(1);
        }
    }
    queue.clear();
    cv.notify_all();
}

SerialQueue::SerialQueue() : m_state(std::make_shared<State>()) {}
SerialQueue::~SerialQueue() = default;

Status SerialQueue::run(std::function<void()> job) {
    if (State::t_draining == m_state.get()) {
        // A job of this queue: the jobs before it are done, so it runs now.
        try {
            job();
        } catch (...) {
            return Err{std::string(kJobFailed) + ": " + describe_exception(std::current_exception())};
        }
        return ok_status();
    }
    std::unique_lock lock(m_state->mutex);
    if (!m_state->draining) {
        // Nothing runs the queue, so nothing is before this job: the caller,
        // which would only wait, runs it, saving two thread switches. Jobs
        // queued meanwhile get a drain of the pool afterwards.
        m_state->draining = true;
        lock.unlock();
        Status result = ok_status();
        const State* outer = State::t_draining;
        State::t_draining = m_state.get();
        try {
            job();
        } catch (...) {
            result = Err{std::string(kJobFailed) + ": " + describe_exception(std::current_exception())};
        }
        State::t_draining = outer;
        lock.lock();
        m_state->draining = false;
        if (!m_state->queue.empty()) m_state->start_drain(lock, m_state);
        return result;
    }
    auto entry = std::make_shared<State::Entry>();
    entry->job = std::move(job);
    m_state->push(lock, entry, m_state);
    PoolWait wait;
    m_state->cv.wait(lock, [&] { return entry->done; });
    if (entry->failed) return Err{std::string(kJobFailed) + ": " + entry->error};
    return ok_status();
}

void SerialQueue::post(std::function<void()> job) {
    auto entry = std::make_shared<State::Entry>();
    entry->job = std::move(job);
    entry->posted = true;
    g_queued_tasks.fetch_add(1);
    std::unique_lock lock(m_state->mutex);
    m_state->push(lock, std::move(entry), m_state);
}

std::size_t SerialQueue::waiting() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->queue.size();
}

// ---------------------------------------------------------------------------
// Threads

NamedThread::NamedThread(NamedThread&& other) noexcept
    : m_name(std::move(other.m_name)), m_handle(other.m_handle), m_joinable(other.m_joinable) {
    other.m_joinable = false;
    other.m_handle = 0;
}

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
    if (this != &other) {
        join();
        m_name = std::move(other.m_name);
        m_handle = other.m_handle;
        m_joinable = other.m_joinable;
        other.m_joinable = false;
        other.m_handle = 0;
    }
    return *this;
}

NamedThread::~NamedThread() {
    join();
}

void NamedThread::join() {
    if (!m_joinable) return;
    m_joinable = false;
    ::pthread_join(static_cast<pthread_t>(m_handle), nullptr);
}

Result<NamedThread> start_thread(std::string name, std::size_t stack_size, Detach detach,
                                 std::function<void()> body) {
    static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t must fit the handle");
    pthread_attr_t attr;
    if (int rc = ::pthread_attr_init(&attr); rc != 0) return Err{std::strerror(rc)};
    struct AttrGuard {
        pthread_attr_t* attr;
        ~AttrGuard() { ::pthread_attr_destroy(attr); }
    } guard{&attr};

    if (stack_size > 0) {
        if (int rc = ::pthread_attr_setstacksize(&attr, stack_size); rc != 0) return Err{std::strerror(rc)};
    }
    if (detach == Detach::Yes) {
        if (int rc = ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED); rc != 0) {
            return Err{std::strerror(rc)};
        }
    }

    auto start =
        std::make_unique<ThreadStart>(ThreadStart{name, "thread " + name + " failed", std::move(body)});
    pthread_t handle{};
    if (int rc = ::pthread_create(&handle, &attr, thread_entry, start.get()); rc != 0) {
        return Err{std::strerror(rc)};
    }
    start.release();  // owned by the thread now

    NamedThread thread;
    thread.m_name = std::move(name);
    thread.m_handle = static_cast<unsigned long>(handle);
    thread.m_joinable = detach == Detach::No;
    return thread;
}

const std::string& current_thread_name() {
    return t_thread_name;
}

}  // namespace pb::async
