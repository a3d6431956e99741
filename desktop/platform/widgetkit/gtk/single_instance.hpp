#pragma once
// One widget host per user session: the host owns a well-known name on the
// session bus. The bus gives the name up the moment the owner's connection
// closes, however the owner ends (kill -9 included), so a stale claim never
// keeps the next host out.

#include <functional>
#include <string>

extern "C" {
typedef struct _GDBusConnection GDBusConnection;
}

namespace pb::widgetkit::gtk {

enum class SessionClaim {
    owned,    // this host is the session's one
    taken,    // another host owns the name
    unknown,  // no session bus: nobody can tell (the host runs on)
};

class SessionName {
public:
    SessionName() = default;
    ~SessionName();
    SessionName(const SessionName&) = delete;
    SessionName& operator=(const SessionName&) = delete;

    // Asks the session bus for `name`, without queueing behind an owner.
    // `error` says why on `unknown`. The name is held while this object is.
    SessionClaim claim(const std::string& name, std::string& error);

    // Calls `closed` on the main loop once the claim's connection closes (the
    // session bus ended): the session the host belonged to is over. Nothing
    // happens without a connection.
    void on_closed(std::function<void()> closed);

private:
    static void on_connection_closed(GDBusConnection*, int, void*, void* data) noexcept;

    GDBusConnection* m_bus = nullptr;
    unsigned long m_closed_handler = 0;
    std::function<void()> m_closed;
};

}  // namespace pb::widgetkit::gtk
