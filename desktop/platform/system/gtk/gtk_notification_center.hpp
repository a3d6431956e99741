#pragma once
// The notification centre on the desktop's notification server
// (org.freedesktop.Notifications), spoken to over GDBus. Every call runs on
// the centre's own thread with its own GLib main context, and every call to
// the server is asynchronous: posting never blocks the GTK thread, and a
// server that holds its answers holds no other post behind it.
//
// A request is kept until the server takes it. One that fails because the
// server vanished or was replaced (its bus name's owner changed) is sent
// again, in posting order, once a server owns the name; a request still not
// taken after `keep_seconds` is dropped. A request's identifier travels as
// the hint "x-plumeboard-identifier"; a second request with the same
// identifier replaces the notification shown. A click (the server's
// "default" action) goes to the click handler with the identifier. The
// centre remembers a fixed number of the notifications shown (for clicks and
// replacements), the oldest forgotten first. The server alone decides how a
// notification shows, so the delegate is kept for whoever asks but not
// consulted.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/system/notification_center.hpp"

namespace pb::system::gtk {

inline constexpr const char* kIdentifierHint = "x-plumeboard-identifier";
inline constexpr const char* kNoServer = "no notification server on the session bus";

// How long a request waits for a server to take it. A server that is
// restarted or replaced (one daemon for another, a session's notification
// service started on demand, which the bus allows 25 s) owns the name again
// within seconds; a notification that shows a minute late is still about the
// moment it reports, and one later than that would surprise more than help.
inline constexpr double kKeepSeconds = 60.0;
// The notifications shown that the centre remembers for their clicks and
// replacements; beyond it the oldest are forgotten. A server that never says
// a notification closed (one that keeps a history) costs no more than this.
inline constexpr std::size_t kShownRemembered = 256;

class GtkNotificationCenter final : public NotificationCenter {
public:
    explicit GtkNotificationCenter(std::string app_name = "Plumeboard", double keep_seconds = kKeepSeconds);
    // Waits for the centre's thread; uninstalls the centre when installed.
    // Requests not yet taken are dropped without their completion.
    ~GtkNotificationCenter() override;

    // Granted when a notification server answers on the session bus (the
    // desktop asks the user nothing); not granted, with kNoServer as the
    // error, when none does.
    void request_authorization(unsigned options, AuthorizationCompletion completion) override;
    // Completes on the centre's thread: no error once a server took it; the
    // server's error text when it refused it; kNoServer when no server took
    // it within the time a request is kept.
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
