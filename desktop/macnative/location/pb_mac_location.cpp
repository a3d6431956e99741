/*
 * Answers a host's request for a position with one small JSON text. The C entry point posts the
 * work to the main queue, where a request is created, put into the process-wide slot and started.
 * From there the authorization status, a location, an error or the time limit leads to finish(),
 * which takes the first answer, frees the slot and calls back. While the slot is filled, further
 * calls return without starting anything.
 */
#include "macnative/location/pb_mac_location.h"

#include <utility>

#include "core/boundary.hpp"
#include "core/json/writer.hpp"
#include "core/main_queue.hpp"
#include "core/numbers.hpp"
#include "macnative/location/location_request.hpp"
#include "platform/system/system_services.hpp"

namespace pb::macnative {
namespace {

constexpr const char* kServicesOff = R"({"error":"services-off"})";
constexpr const char* kDenied = R"({"error":"denied"})";
constexpr const char* kFailed = R"({"error":"failed"})";
constexpr const char* kTimeout = R"({"error":"timeout"})";

constexpr Boundary kRequestBoundary{"macnative", "pb_mac_location_request failed"};
// The request's start, posted to the main queue by the entry point.
constexpr Boundary kStartBoundary{"macnative", "location request failed to start"};

bool is_authorized(system::AuthorizationStatus status) {
    return status == system::AuthorizationStatus::AuthorizedAlways ||
           status == system::AuthorizationStatus::AuthorizedWhenInUse;
}

}  // namespace

std::shared_ptr<PBLocationRequest>& activeLocationRequest() {
    // Never destroyed: only the main thread touches it, also during exit.
    static auto* slot = new std::shared_ptr<PBLocationRequest>();
    return *slot;
}

// For example, 37.568 becomes 3756.8, then 3757, then 37.57; -0.126 becomes -12.6, then -13, then
// -0.13.
double round_coordinate(double degrees) {
    return num::round_half_away(degrees * 100.0) / 100.0;
}

std::string location_answer(double latitude, double longitude) {
    json::Writer w;
    w.begin_object();
    w.key("lat").number(round_coordinate(latitude));
    w.key("lon").number(round_coordinate(longitude));
    w.end_object();
    return std::move(w).take();
}

std::shared_ptr<PBLocationRequest> PBLocationRequest::create(system::LocationService& service,
                                                             Callback callback) {
    // make_shared needs a public constructor; the private Token type keeps code outside the class
    // from calling it directly.
    return std::make_shared<PBLocationRequest>(Token{}, service, std::move(callback));
}

PBLocationRequest::PBLocationRequest(Token, system::LocationService& service, Callback callback)
    : m_service(service), m_manager(service.create_manager()), m_callback(std::move(callback)) {
    m_manager->set_desired_accuracy(system::kAccuracyKilometer);
    m_manager->set_delegate(this);
}

void PBLocationRequest::start() {
    if (!m_service.location_services_enabled()) {
        finish(kServicesOff);
        return;
    }
    // This may finish the request at once, for example when access is denied, and finish() empties
    // the slot. The caller must therefore hold its own reference across start(), because the lines
    // below still use the object.
    handleAuthorization(m_manager->authorization_status(), true);
    // The timer holds only a weak reference, so a pending time limit does not prolong the
    // request's life.
    std::weak_ptr<PBLocationRequest> weak = weak_from_this();
    auto timeout = main_queue().post_after(kLocationTimeoutSeconds, [weak] {
        if (auto self = weak.lock()) self->finish(kTimeout);
    });
    // If the answer already came during handleAuthorization(), finish() found no timer to cancel,
    // so it is cancelled here instead of being stored.
    if (m_finished)
        timeout->cancel();
    else
        m_timeout = std::move(timeout);
}

// Called with asking_allowed true from start() and false from the delegate, so a status change
// that is still undetermined does not prompt again. In that case nothing happens and the request
// waits for the next change or the time limit.
void PBLocationRequest::handleAuthorization(system::AuthorizationStatus status, bool asking_allowed) {
    using system::AuthorizationStatus;
    if (status == AuthorizationStatus::Restricted || status == AuthorizationStatus::Denied) {
        finish(kDenied);
    } else if (status == AuthorizationStatus::NotDetermined) {
        if (asking_allowed) m_manager->request_when_in_use_authorization();
    } else if (is_authorized(status)) {
        m_manager->request_location();
    }
}

void PBLocationRequest::finish(const std::string& answer) {
    // Later answers, such as an error after a location, are dropped here, which keeps the callback
    // to one call.
    if (m_finished) return;
    m_finished = true;
    if (m_timeout) std::exchange(m_timeout, nullptr)->cancel();
    // Keep this request alive through the callback even when the slot held
    // the last reference.
    std::shared_ptr<PBLocationRequest> keep = shared_from_this();
    // The slot is cleared before the callback runs, and only if it holds this very request, so
    // another request's entry is left alone.
    auto& slot = activeLocationRequest();
    if (slot.get() == this) slot.reset();
    if (m_callback) m_callback(answer);
}

void PBLocationRequest::did_change_authorization(system::LocationManager& manager) {
    handleAuthorization(manager.authorization_status(), false);
}

void PBLocationRequest::did_update_locations(system::LocationManager&,
                                             const std::vector<system::Coordinate>& locations) {
    // An empty update is no answer: the request stays open for another update, an error or the
    // time limit. It also keeps back() from being called on an empty vector.
    if (locations.empty()) return;
    const system::Coordinate& last = locations.back();
    finish(location_answer(last.latitude, last.longitude));
}

void PBLocationRequest::did_fail(system::LocationManager&, const system::LocationError& error) {
    // The code is compared only within the Location domain; the same number from another domain is
    // reported as a plain failure.
    if (error.domain == system::ErrorDomain::Location && error.code == system::kLocationDenied) {
        finish(kDenied);
    } else {
        finish(kFailed);
    }
}

}  // namespace pb::macnative

extern "C" void pb_mac_location_request(PBJsonCallback callback) {
    using namespace pb;
    // Every failure is an answer; a request that failed to start is finished
    // so that the slot does not stay filled and swallow every later request.
    auto fail = [callback](const std::shared_ptr<macnative::PBLocationRequest>& request) noexcept {
        if (request) {
            request->finish(macnative::kFailed);
        } else if (callback) {
            callback(macnative::kFailed);
        }
    };
    boundary_call(
        macnative::kRequestBoundary, [&]() noexcept { fail(nullptr); },
        [&] {
            if (!has_main_queue()) return;
            // The posted work runs after the outer boundary has returned, so it needs a boundary
            // of its own, and it captures by value because the entry point's locals are gone by
            // then.
            main_queue().post([callback, fail] {
                // Declared outside the boundary so that the failure handler can see it: null until
                // create() succeeds, in which case the callback is answered directly, and
                // afterwards finished through the request.
                std::shared_ptr<macnative::PBLocationRequest> request;
                boundary_call(
                    macnative::kStartBoundary, [&]() noexcept { fail(request); },
                    [&] {
                        auto& slot = macnative::activeLocationRequest();
                        if (slot) return;  // the active request's answer reaches every waiter
                        system::LocationService* service = system::location_service();
                        if (!service) {
                            fail(nullptr);
                            return;
                        }
                        request = macnative::PBLocationRequest::create(*service,
                                                                       [callback](const std::string& answer) {
                                                                           if (callback)
                                                                               callback(answer.c_str());
                                                                       });
                        // The slot must be filled before start(), which may finish at once and
                        // clear it. Filling it afterwards would leave a finished request there and
                        // block later calls.
                        slot = request;
                        request->start();
                    });
            });
        });
}
