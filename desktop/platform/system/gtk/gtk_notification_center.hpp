#pragma once
// The notification centre on the desktop's notification server
// (org.freedesktop.Notifications) through libnotify. All libnotify calls run
// on the centre's own thread with its own GLib main context, so posting never
// blocks the GTK thread and the server's signals arrive without it.
//
// A request's identifier travels as the hint "x-plumeboard-identifier"; a
// second request with the same identifier replaces the notification shown.
// A click (the server's "default" action) goes to the click handler with the
// identifier. The server alone decides how a notification shows, so the
// delegate is kept for whoever asks but not consulted.

#include <functional>
#include <memory>
#include <string>

#include "platform/system/notification_center.hpp"

namespace pb::system::gtk {

inline constexpr const char* kIdentifierHint = "x-plumeboard-identifier";
inline constexpr const char* kNoServer = "no notification server on the session bus";

class GtkNotificationCenter final : public NotificationCenter {
public:
    explicit GtkNotificationCenter(std::string app_name = "Plumeboard");
    // Waits for the centre's thread; uninstalls the centre when installed.
    ~GtkNotificationCenter() override;

    // Granted when a notification server answers on the session bus (the
    // desktop asks the user nothing); not granted, with kNoServer as the
    // error, when none does.
    void request_authorization(unsigned options, AuthorizationCompletion completion) override;
    // Completes on the centre's thread: no error once the server took it, else
    // the server's or the bus's error text.
    void add(NotificationRequest request, AddCompletion completion) override;
    void set_delegate(NotificationCenterDelegate* delegate) override;
    NotificationCenterDelegate* delegate() const override;

    // Called on the centre's thread with the identifier of a clicked
    // notification.
    void on_click(std::function<void(const std::string& identifier)> handler);

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace pb::system::gtk
