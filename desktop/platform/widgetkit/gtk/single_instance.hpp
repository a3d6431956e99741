#pragma once
// One widget host per user session: the host owns a well-known name on the
// session bus. The bus gives the name up the moment the owner's connection
// closes, however the owner ends (kill -9 included), so a stale claim never
// keeps the next host out.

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

private:
    GDBusConnection* m_bus = nullptr;
};

}  // namespace pb::widgetkit::gtk
