// The runtime's two pools are elastic: a pool starts a thread whenever it has
// more jobs in hand than threads, up to its cap (see async_pool.hpp).

#include <algorithm>
#include <exception>
#include <thread>

#include "core/async.hpp"
#include "core/async_pool.hpp"
#include "core/boundary.hpp"
#include "core/diagnostics.hpp"

namespace pb::async {
namespace {

using detail::ElasticPool;
using detail::job_failed;
using detail::PoolWait;

std::size_t worker_runnable_limit() {
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

constexpr Boundary kTaskBoundary{"runtime", "task failed"};

}  // namespace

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
    return m_impl->workers.in_hand() + detail::queued_tasks().load();
}

Status Runtime::run_blocking_void(std::function<void()> job) {
    struct Outcome {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        Status result;
    };
    if (ElasticPool::current() == &m_impl->workers) {
        // A task's own thread would only wait for the job: it runs it, as one
        // waiting worker, instead of holding a second thread.
        PoolWait wait;
        if (Status st = job_call(job); !st.ok()) return job_failed(st.error());
        return ok_status();
    }
    auto outcome = std::make_shared<Outcome>();
    Status posted = m_impl->blocking.post([outcome, &job] {
        Status result = job_call(job);
        {
            std::lock_guard lock(outcome->mutex);
            outcome->done = true;
            outcome->result = std::move(result);
        }
        outcome->cv.notify_all();
    });
    if (!posted.ok()) return job_failed(posted.error());

    std::unique_lock lock(outcome->mutex);
    outcome->cv.wait(lock, [&] { return outcome->done; });
    if (!outcome->result.ok()) return job_failed(outcome->result.error());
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

}  // namespace pb::async
