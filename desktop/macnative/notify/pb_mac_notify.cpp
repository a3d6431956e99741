// Notification entry points. Nothing may unwind into the host across the C
// boundary: each entry runs inside boundary_call.

#include "macnative/notify/pb_mac_notify.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "core/boundary.hpp"
#include "core/unicode.hpp"
#include "macnative/notify/notify_delegate.hpp"
#include "platform/system/system_services.hpp"

namespace pb::macnative {
namespace {

constexpr const char* kProductName = "Plumeboard";
constexpr Boundary kPermissionBoundary{"macnative", "pb_mac_notify_request_permission failed"};
constexpr Boundary kNotifyBoundary{"macnative", "pb_mac_notify failed"};

std::string read_text(const char* p) {
    return text::decode_lossy(std::string_view(p, std::strlen(p)));
}

}  // namespace

unsigned PBNotifyDelegate::will_present(const system::NotificationRequest&) {
    return system::kPresentBanner | system::kPresentList | system::kPresentSound;
}

PBNotifyDelegate& notifyDelegate() {
    static PBNotifyDelegate* delegate = new PBNotifyDelegate();
    return *delegate;
}

void install_notify_delegate(system::NotificationCenter& center) {
    // The product installs one centre for the whole process; counting
    // installations lets a test install a fresh centre and see it set up.
    // The lock is never destroyed, so a caller late at exit still finds it.
    static auto* mutex = new std::mutex();
    static std::uint64_t installed_for = 0;
    std::lock_guard lock(*mutex);
    const std::uint64_t current = system::notification_center_installation();
    if (installed_for == current) return;
    center.set_delegate(&notifyDelegate());
    installed_for = current;
}

std::string make_uuid_string() {
    // The generator draws from the operating system's random source; it is
    // not thread-safe, so one instance is shared under a lock. Both are never
    // destroyed: a request answered on another thread at exit still reaches them.
    static auto* mutex = new std::mutex();
    static auto* generator = new boost::uuids::random_generator();
    boost::uuids::uuid id;
    {
        std::lock_guard lock(*mutex);
        id = (*generator)();
    }
    std::string text = boost::uuids::to_string(id);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace pb::macnative

extern "C" void pb_mac_notify_request_permission(PBJsonCallback callback) {
    using namespace pb;
    // A centre that throws has not taken the request: answer now rather than
    // leave the host waiting out its time-out.
    auto answer_error = [callback]() noexcept {
        if (callback) callback("error");
    };
    boundary_call(macnative::kPermissionBoundary, answer_error, [&] {
        system::NotificationCenter* center = system::notification_center();
        if (!center) {
            answer_error();
            return;
        }
        macnative::install_notify_delegate(*center);
        center->request_authorization(
            system::kAuthorizeAlert | system::kAuthorizeSound | system::kAuthorizeBadge,
            [callback](bool granted, std::optional<std::string> error) {
                const char* answer = error ? "error" : granted ? "granted" : "denied";
                if (callback) callback(answer);
            });
    });
}

// Posting reports nothing to the host.
extern "C" void pb_mac_notify(const char* title, const char* body, const char* tag) {
    using namespace pb;
    boundary_call(macnative::kNotifyBoundary, [&] {
        system::NotificationRequest request;
        request.title = title ? macnative::read_text(title) : std::string(macnative::kProductName);
        request.body = body ? macnative::read_text(body) : std::string();
        request.default_sound = true;
        request.identifier = tag && *tag ? macnative::read_text(tag) : macnative::make_uuid_string();

        system::NotificationCenter* center = system::notification_center();
        if (!center) return;
        macnative::install_notify_delegate(*center);
        center->add(std::move(request), nullptr);
    });
}
