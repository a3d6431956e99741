// pb-gnome-pointer serve SOCKET: the pointer of the tests under GNOME Shell,
// through Mutter's remote-desktop interface on the session bus, the
// compositor's own input. It answers the commands of pb-wl-pointer's client
// (`pb-wl-pointer SOCKET move DX DY | press | release | click`) and holds
// the remote-desktop session while it runs: Mutter ends a session whose
// client is gone.

#include <gio/gio.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "pointer_server.hpp"

namespace {

GDBusConnection* g_bus = nullptr;
std::string g_session;

bool call(const char* path, const char* interface, const char* method, GVariant* args, GVariant** reply,
          std::string& error) {
    GError* failure = nullptr;
    GVariant* r =
        g_dbus_connection_call_sync(g_bus, "org.gnome.Mutter.RemoteDesktop", path, interface, method, args,
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &failure);
    if (!r) {
        error = failure ? failure->message : "no answer";
        g_clear_error(&failure);
        return false;
    }
    if (reply)
        *reply = r;
    else
        g_variant_unref(r);
    return true;
}

bool session_call(const char* method, GVariant* args, std::string& error) {
    return call(g_session.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", method, args, nullptr, error);
}

std::string run_command(const std::string& line) {
    std::istringstream in(line);
    std::string verb, error;
    in >> verb;
    bool ok = true;
    if (verb == "move") {
        double dx = 0, dy = 0;
        if (!(in >> dx >> dy)) return "error: move DX DY";
        // In steps of at most 8 pixels, as a mouse sends them.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)) / 8)));
        for (int i = 0; i < steps && ok; ++i)
            ok = session_call("NotifyPointerMotionRelative", g_variant_new("(dd)", dx / steps, dy / steps),
                              error);
    } else if (verb == "press" || verb == "release" || verb == "click") {
        if (verb != "release")
            ok = session_call("NotifyPointerButton", g_variant_new("(ib)", BTN_LEFT, TRUE), error);
        if (ok && verb != "press")
            ok = session_call("NotifyPointerButton", g_variant_new("(ib)", BTN_LEFT, FALSE), error);
    } else {
        return "error: unknown command " + verb;
    }
    return ok ? "ok" : "error: " + error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "serve") != 0) {
        std::fprintf(stderr, "usage: pb-gnome-pointer serve SOCKET\n");
        return 2;
    }
    GError* failure = nullptr;
    g_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    std::string error = failure ? failure->message : "";
    GVariant* reply = nullptr;
    if (!g_bus || !call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
                        nullptr, &reply, error)) {
        std::fprintf(stderr, "pb-gnome-pointer: no remote-desktop session: %s\n", error.c_str());
        return 1;
    }
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    g_session = path;
    g_variant_unref(reply);
    if (!session_call("Start", nullptr, error)) {
        std::fprintf(stderr, "pb-gnome-pointer: the session does not start: %s\n", error.c_str());
        return 1;
    }

    return pb::testing::serve_pointer_commands("pb-gnome-pointer", argv[2], run_command, [] { return true; });
}
