#pragma once
// The system's notification centre: authorisation, posting, and the delegate
// that decides how a notification shows while the program is frontmost.

#include <functional>
#include <optional>
#include <string>

namespace pb::system {

// Authorisation options, combinable as a bit set.
enum AuthorizationOption : unsigned {
    kAuthorizeBadge = 1u << 0,
    kAuthorizeSound = 1u << 1,
    kAuthorizeAlert = 1u << 2,
};

// How a notification is presented while the program is frontmost, as a bit
// set with the platform's raw values (banner | list | sound == 26).
enum PresentationOption : unsigned {
    kPresentBadge = 1u << 0,
    kPresentSound = 1u << 1,
    kPresentAlert = 1u << 2,
    kPresentList = 1u << 3,
    kPresentBanner = 1u << 4,
};

struct NotificationRequest {
    std::string identifier;
    std::string title;
    std::string body;
    bool default_sound = false;
    // No trigger: every request is delivered at once.

    bool operator==(const NotificationRequest&) const = default;
};

class NotificationCenterDelegate {
public:
    virtual ~NotificationCenterDelegate() = default;
    // The presentation options for a notification arriving while the program
    // is frontmost.
    virtual unsigned will_present(const NotificationRequest& request) = 0;
};

class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // Called once per request, on a background thread of the centre, with
    // whether it was granted and the error when the request itself failed.
    using AuthorizationCompletion = std::function<void(bool granted, std::optional<std::string> error)>;
    using AddCompletion = std::function<void(std::optional<std::string> error)>;

    // Returns once the request is handed over; never calls back inline.
    virtual void request_authorization(unsigned options, AuthorizationCompletion completion) = 0;
    // Returns once the request is handed over; `completion` may be empty.
    virtual void add(NotificationRequest request, AddCompletion completion) = 0;

    // The centre does not own its delegate; it must outlive its use.
    virtual void set_delegate(NotificationCenterDelegate* delegate) = 0;
    virtual NotificationCenterDelegate* delegate() const = 0;
};

}  // namespace pb::system
