#include "platform/widgetkit/gtk/single_instance.hpp"

#include <gio/gio.h>

#include "core/boundary.hpp"

namespace pb::widgetkit::gtk {

namespace {

// RequestName's flag and answers (the bus daemon's interface).
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

std::string take_message(GError* error, const char* fallback) {
    std::string text = error ? error->message : fallback;
    g_clear_error(&error);
    return text;
}

}  // namespace

SessionName::~SessionName() {
    if (!m_bus) return;
    if (m_closed_handler) g_signal_handler_disconnect(m_bus, m_closed_handler);
    g_object_unref(m_bus);
}

void SessionName::on_closed(std::function<void()> closed) {
    if (!m_bus) return;
    m_closed = std::move(closed);
    if (!m_closed_handler)
        m_closed_handler = g_signal_connect(m_bus, "closed", G_CALLBACK(on_connection_closed), this);
}

void SessionName::on_connection_closed(GDBusConnection*, int, void*, void* data) noexcept {
    auto* self = static_cast<SessionName*>(data);
    if (self->m_closed) boundary_call({"widget host", "session end failed"}, [&] { self->m_closed(); });
}

SessionClaim SessionName::claim(const std::string& name, std::string& error) {
    GError* failure = nullptr;
    m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (!m_bus) {
        error = "no session bus: " + take_message(failure, "unknown");
        return SessionClaim::unknown;
    }
    // The bus going away ends the host through on_closed, not by a signal.
    g_dbus_connection_set_exit_on_close(m_bus, FALSE);
    GVariant* reply = g_dbus_connection_call_sync(
        m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, &failure);
    if (!reply) {
        error = "the session bus refused the name " + name + ": " + take_message(failure, "unknown");
        return SessionClaim::unknown;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == kPrimaryOwner || answer == kAlreadyOwner ? SessionClaim::owned : SessionClaim::taken;
}

}  // namespace pb::widgetkit::gtk
