#pragma once
// The native module's notification delegate and its one-time installation.

#include <string>

#include "platform/system/notification_center.hpp"

namespace pb::macnative {

// Shows notifications as a banner, in the list and with sound while the
// program is frontmost; badges are not set.
class PBNotifyDelegate final : public system::NotificationCenterDelegate {
public:
    unsigned will_present(const system::NotificationRequest& request) override;
};

// The process's one delegate, created on first use and never released.
PBNotifyDelegate& notifyDelegate();

// Sets notifyDelegate() as the installed `center`'s delegate once per
// installed centre; later calls leave whatever delegate it has alone.
void install_notify_delegate(system::NotificationCenter& center);

// A fresh random UUID in its standard upper-case form.
std::string make_uuid_string();

}  // namespace pb::macnative
