// Notification entry points. Every entry is noexcept: nothing may unwind
// into the host across the C boundary.

#include "macnative/notify/pb_mac_notify.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "core/unicode.hpp"
#include "macnative/notify/notify_delegate.hpp"
#include "platform/system/system_services.hpp"

namespace pb::macnative {
namespace {

constexpr const char* kProductName = "Plumeboard";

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
    static std::mutex mutex;
    static std::uint64_t installed_for = 0;
    std::lock_guard lock(mutex);
    const std::uint64_t current = system::notification_center_installation();
    if (installed_for == current) return;
    center.set_delegate(&notifyDelegate());
    installed_for = current;
}

std::string make_uuid_string() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    {
        std::lock_guard lock(mutex);
        hi = engine();
        lo = engine();
    }
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // RFC 4122 variant
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

}  // namespace pb::macnative

extern "C" void pb_mac_notify_request_permission(PBJsonCallback callback) {
    using namespace pb;
    try {
        system::NotificationCenter* center = system::notification_center();
        if (!center) {
            if (callback) callback("error");
            return;
        }
        macnative::install_notify_delegate(*center);
        center->request_authorization(
            system::kAuthorizeAlert | system::kAuthorizeSound | system::kAuthorizeBadge,
            [callback](bool granted, std::optional<std::string> error) {
                const char* answer = error ? "error" : granted ? "granted" : "denied";
                if (callback) callback(answer);
            });
    } catch (...) {
        // A centre that throws has not taken the request: answer now rather
        // than leave the host waiting out its time-out.
        if (callback) callback("error");
    }
}

extern "C" void pb_mac_notify(const char* title, const char* body, const char* tag) {
    using namespace pb;
    try {
        system::NotificationRequest request;
        request.title = title ? macnative::read_text(title) : std::string(macnative::kProductName);
        request.body = body ? macnative::read_text(body) : std::string();
        request.default_sound = true;
        request.identifier = tag && *tag ? macnative::read_text(tag) : macnative::make_uuid_string();

        system::NotificationCenter* center = system::notification_center();
        if (!center) return;
        macnative::install_notify_delegate(*center);
        center->add(std::move(request), nullptr);
    } catch (...) {
        // Posting reports nothing.
    }
}
