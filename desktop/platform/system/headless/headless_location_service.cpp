/*
 * Plays the location platform from a script kept in one mutex-guarded state, which the service and
 * its managers share. A manager copies what it needs under the lock, releases it, and posts the
 * delegate call to the main queue, so a delegate may call back into the manager or the service
 * without deadlock. A scripted authorisation answer is written back into the shared script, where
 * every manager then sees it. A main queue must be installed before a manager is used, since
 * answers posted without one are dropped.
 */
#include "platform/system/headless/headless_location_service.hpp"

#include <mutex>

#include "core/main_queue.hpp"
#include "platform/system/system_services.hpp"

namespace pb::system {

// Managers hold this by shared_ptr too, so it lasts until the service and the last manager are
// gone.
struct HeadlessLocationService::State {
    mutable std::mutex mutex;
    LocationScript script;
    std::size_t managers_created = 0;
    std::size_t managers_alive = 0;
    std::size_t authorization_requests = 0;
    std::size_t location_requests = 0;
    std::optional<double> accuracy;
};

namespace {

// Must be owned by a shared_ptr, as create_manager() does: later() relies on weak_from_this(),
// which is empty otherwise, and no callback would run. The delegate pointer is not guarded by the
// mutex, so set_delegate() belongs on the thread that runs the main queue.
class HeadlessLocationManager final : public LocationManager,
                                      public std::enable_shared_from_this<HeadlessLocationManager> {
public:
    explicit HeadlessLocationManager(std::shared_ptr<HeadlessLocationService::State> state)
        : m_state(std::move(state)) {}
    ~HeadlessLocationManager() override {
        std::lock_guard lock(m_state->mutex);
        --m_state->managers_alive;
    }

    void set_delegate(LocationManagerDelegate* delegate) override {
        // True when a delegate replaces none and no report has been posted. Swapping delegate A
        // for B gives no second report, nor does clearing A and setting B after one.
        const bool first = m_delegate == nullptr && delegate != nullptr && !m_reported_initial;
        m_delegate = delegate;
        bool initial = false;
        {
            std::lock_guard lock(m_state->mutex);
            initial = m_state->script.initial_authorization_callback;
        }
        if (first && initial) {
            m_reported_initial = true;
            later(0, [](HeadlessLocationManager& self) {
                // The delegate is read when the job runs, so one set in the meantime gets the
                // report and a cleared one gets none.
                if (self.m_delegate) self.m_delegate->did_change_authorization(self);
            });
        }
    }

    void set_desired_accuracy(double metres) override {
        std::lock_guard lock(m_state->mutex);
        m_state->accuracy = metres;
    }

    AuthorizationStatus authorization_status() const override {
        std::lock_guard lock(m_state->mutex);
        return m_state->script.status;
    }

    void request_when_in_use_authorization() override {
        std::optional<AuthorizationStatus> answer;
        double delay = 0;
        {
            std::lock_guard lock(m_state->mutex);
            // Counted before the status check, so requests that show no dialog count as well.
            ++m_state->authorization_requests;
            // The dialog is shown only while the user has not decided.
            if (m_state->script.status != AuthorizationStatus::NotDetermined) return;
            answer = m_state->script.authorization_answer;
            delay = m_state->script.authorization_delay;
        }
        if (!answer) return;
        // The answer is fixed at the request, but the status changes only once the delay has
        // passed. With NotDetermined and a delay of 2, status() stays NotDetermined until the job
        // runs, and for good if the manager dies first.
        later(delay, [answer = *answer](HeadlessLocationManager& self) {
            {
                std::lock_guard lock(self.m_state->mutex);
                self.m_state->script.status = answer;
            }
            // Called after the lock is released, because a delegate that reads
            // authorization_status() here locks the same non-recursive mutex.
            if (self.m_delegate) self.m_delegate->did_change_authorization(self);
        });
    }

    void request_location() override {
        LocationScript script;
        {
            std::lock_guard lock(m_state->mutex);
            ++m_state->location_requests;
            script = m_state->script;
        }
        const bool authorized = script.status == AuthorizationStatus::AuthorizedWhenInUse ||
                                script.status == AuthorizationStatus::AuthorizedAlways;
        // NotDetermined is refused here too, and location_delay does not apply to the refusal.
        if (!authorized) {
            // The platform answers an unauthorised request with a denial.
            later(0, [](HeadlessLocationManager& self) {
                if (self.m_delegate)
                    self.m_delegate->did_fail(
                        self, LocationError{ErrorDomain::Location, kLocationDenied, "denied"});
            });
            return;
        }
        switch (script.outcome) {
            case LocationScript::Outcome::Locations:
                later(script.location_delay, [locations = script.locations](HeadlessLocationManager& self) {
                    if (self.m_delegate) self.m_delegate->did_update_locations(self, locations);
                });
                break;
            case LocationScript::Outcome::Failure:
                later(script.location_delay, [error = script.error](HeadlessLocationManager& self) {
                    if (self.m_delegate) self.m_delegate->did_fail(self, error);
                });
                break;
            case LocationScript::Outcome::Never:
                break;
        }
    }

private:
    // Posts `fn` to the main queue; it runs only while this manager lives.
    template <class Fn>
    void later(double delay, Fn fn) {
        // The work is dropped, not kept for a queue installed afterwards; an initial report lost
        // this way is not posted again.
        if (!has_main_queue()) return;
        std::weak_ptr<HeadlessLocationManager> weak = weak_from_this();
        // The weak pointer lets a manager die with work pending. Once locked, it keeps the manager
        // alive through the call, even if the delegate drops the last other reference.
        main_queue().post_after(delay, [weak, fn = std::move(fn)]() mutable {
            if (auto self = weak.lock()) fn(*self);
        });
    }

    std::shared_ptr<HeadlessLocationService::State> m_state;
    LocationManagerDelegate* m_delegate = nullptr;
    bool m_reported_initial = false;
};

}  // namespace

HeadlessLocationService::HeadlessLocationService(LocationScript script) : m_state(std::make_shared<State>()) {
    m_state->script = std::move(script);
}

HeadlessLocationService::~HeadlessLocationService() {
    uninstall(this);
}

bool HeadlessLocationService::location_services_enabled() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->script.services_enabled;
}

std::shared_ptr<LocationManager> HeadlessLocationService::create_manager() {
    {
        // Raised here and lowered in the manager's destructor: after creating two and dropping
        // one, created is 2 and alive is 1.
        std::lock_guard lock(m_state->mutex);
        ++m_state->managers_created;
        ++m_state->managers_alive;
    }
    return std::make_shared<HeadlessLocationManager>(m_state);
}

// Replaces the status as well, undoing an answer the user gave earlier. No delegate is told,
// requests already posted keep their old outcome, and the counters go on.
void HeadlessLocationService::set_script(LocationScript script) {
    std::lock_guard lock(m_state->mutex);
    m_state->script = std::move(script);
}

LocationScript HeadlessLocationService::script() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->script;
}

AuthorizationStatus HeadlessLocationService::status() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->script.status;
}

std::size_t HeadlessLocationService::managers_created() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->managers_created;
}

std::size_t HeadlessLocationService::managers_alive() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->managers_alive;
}

std::size_t HeadlessLocationService::authorization_requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->authorization_requests;
}

std::size_t HeadlessLocationService::location_requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->location_requests;
}

// Shared by all managers: the value set last by any of them, or empty before the first.
std::optional<double> HeadlessLocationService::last_desired_accuracy() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->accuracy;
}

}  // namespace pb::system
