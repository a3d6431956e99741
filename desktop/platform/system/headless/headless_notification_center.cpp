/*
 * Plays a notification centre with scripted answers. An authorisation request is either held until
 * answer_held() or answered on a detached thread after the scripted delay, while add() finishes on
 * the caller's thread before it returns. Answer threads share the state, so it outlives the centre
 * while they run. Completions, the observer and the delegate are called with the mutex released,
 * so they may call back into the centre.
 */
#include "platform/system/headless/headless_notification_center.hpp"

#include <condition_variable>
#include <mutex>

#include "core/diagnostics.hpp"
#include "platform/system/system_services.hpp"

namespace pb::system {

struct HeadlessNotificationCenter::State {
    explicit State(async::WaitClock& c) : clock(c) {}

    // Kept by reference, so the clock must outlive every answer thread, including those still
    // running after the centre is destroyed.
    async::WaitClock& clock;
    mutable std::mutex mutex;
    NotificationCenterDelegate* delegate = nullptr;
    bool hold = false;
    bool granted = true;
    std::optional<std::string> error;
    double delay = 0;
    std::optional<std::string> add_error;
    std::function<void(const NotificationRequest&)> observer;
    bool keep = true;
    std::vector<NotificationRequest> posted;
    std::vector<unsigned> authorization_requests;
    std::vector<AuthorizationCompletion> held;
    // Authorisation requests not yet finished, whether held or on an answer thread.
    std::size_t outstanding = 0;
};

namespace {

// Runs the completion on a thread of its own after `delay` on the clock.
void answer_later(const std::shared_ptr<HeadlessNotificationCenter::State>& state,
                  HeadlessNotificationCenter::AuthorizationCompletion completion, bool granted,
                  std::optional<std::string> error, double delay) {
    auto body = [state, completion = std::move(completion), granted, error = std::move(error), delay] {
        if (delay > 0) {
            std::mutex m;
            std::condition_variable cv;
            // This mutex and condition variable serve the one wait: nothing notifies them and the
            // predicate stays false, so only the deadline ends it. With the clock at 10 and a
            // delay of 2.5, that is 12.5.
            std::unique_lock lock(m);
            const double deadline = state->clock.now() + delay;
            state->clock.wait_until(lock, cv, deadline, [] { return false; });
        }
        completion(granted, error);
        // Lowered after the completion returns, so a count of zero means no completion is still
        // running.
        std::lock_guard lock(state->mutex);
        --state->outstanding;
    };
    auto started = async::start_thread("pb-notify-answer", 0, async::Detach::Yes, body);
    if (!started.ok()) {
        diag::report("system", "cannot answer notification authorisation", started.error());
        // The completion is not called in this case, but the count must still fall or a caller
        // waiting for zero would wait forever.
        std::lock_guard lock(state->mutex);
        --state->outstanding;
    }
}

}  // namespace

HeadlessNotificationCenter::HeadlessNotificationCenter(async::WaitClock& clock)
    : m_state(std::make_shared<State>(clock)) {}

HeadlessNotificationCenter::~HeadlessNotificationCenter() {
    uninstall(this);
}

void HeadlessNotificationCenter::request_authorization(unsigned options, AuthorizationCompletion completion) {
    bool granted = false;
    std::optional<std::string> error;
    double delay = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->keep) m_state->authorization_requests.push_back(options);
        // Counted before the hold check, so answer_held() must not count the request again.
        ++m_state->outstanding;
        if (m_state->hold) {
            m_state->held.push_back(std::move(completion));
            return;
        }
        // Copied now, so a later script_authorization() does not alter an answer under way.
        granted = m_state->granted;
        error = m_state->error;
        delay = m_state->delay;
    }
    answer_later(m_state, std::move(completion), granted, std::move(error), delay);
}

void HeadlessNotificationCenter::add(NotificationRequest request, AddCompletion completion) {
    std::optional<std::string> error;
    std::function<void(const NotificationRequest&)> observer;
    {
        std::lock_guard lock(m_state->mutex);
        // Recorded even when add_error makes the post fail, and before the observer runs, so the
        // observer already finds the request in posted().
        if (m_state->keep) m_state->posted.push_back(request);
        error = m_state->add_error;
        observer = m_state->observer;
    }
    if (observer) observer(request);
    if (completion) completion(std::move(error));
}

void HeadlessNotificationCenter::set_delegate(NotificationCenterDelegate* delegate) {
    std::lock_guard lock(m_state->mutex);
    m_state->delegate = delegate;
}

NotificationCenterDelegate* HeadlessNotificationCenter::delegate() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->delegate;
}

void HeadlessNotificationCenter::script_authorization(bool granted, std::optional<std::string> error,
                                                      double delay_seconds) {
    std::lock_guard lock(m_state->mutex);
    // Ends holding for new requests only; completions already held still wait for answer_held().
    m_state->hold = false;
    m_state->granted = granted;
    m_state->error = std::move(error);
    m_state->delay = delay_seconds;
}

void HeadlessNotificationCenter::hold_authorization() {
    std::lock_guard lock(m_state->mutex);
    m_state->hold = true;
}

void HeadlessNotificationCenter::answer_held(bool granted, std::optional<std::string> error) {
    std::vector<AuthorizationCompletion> held;
    {
        std::lock_guard lock(m_state->mutex);
        // Swapping under the lock means each completion is answered once, even with concurrent
        // calls. Holding stays on for later requests. With three held, held_count() drops to 0 at
        // once, while answers_outstanding() falls from 3 as the threads finish, in no fixed order.
        held.swap(m_state->held);
    }
    for (auto& completion : held) answer_later(m_state, std::move(completion), granted, error, 0);
}

void HeadlessNotificationCenter::fail_adds(std::optional<std::string> error) {
    std::lock_guard lock(m_state->mutex);
    // Applies to every later add() until it is called with no error.
    m_state->add_error = std::move(error);
}

void HeadlessNotificationCenter::on_post(std::function<void(const NotificationRequest&)> observer) {
    std::lock_guard lock(m_state->mutex);
    m_state->observer = std::move(observer);
}

void HeadlessNotificationCenter::keep_records(bool keep) {
    std::lock_guard lock(m_state->mutex);
    // Turning this off stops new records but leaves those already made.
    m_state->keep = keep;
}

std::vector<NotificationRequest> HeadlessNotificationCenter::posted() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->posted;
}

std::vector<unsigned> HeadlessNotificationCenter::authorization_requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->authorization_requests;
}

std::size_t HeadlessNotificationCenter::held_count() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->held.size();
}

std::size_t HeadlessNotificationCenter::answers_outstanding() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->outstanding;
}

unsigned HeadlessNotificationCenter::present(const NotificationRequest& request) const {
    // The lock is released before the delegate is called, so the delegate must stay alive until
    // will_present() returns.
    NotificationCenterDelegate* d = delegate();
    return d ? d->will_present(request) : 0u;
}

}  // namespace pb::system
