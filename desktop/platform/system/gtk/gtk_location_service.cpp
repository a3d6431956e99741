/*
 * Obtains permission and a position from GeoClue, turning its D-Bus replies into delegate calls.
 * An authorisation request runs a chain in which each reply leads to the next call: get the
 * client, subscribe to its updates, set its desktop id and accuracy, start it. The steps share one
 * state object, owned by the manager and held weakly by the callbacks, so dropping the manager
 * ends the chain. Updates take their own path: a signal names a location object, its properties
 * become the stored fix, and a waiting request is answered from it. A location request starts no
 * client, so authorisation must be requested as well.
 */
#include "platform/system/gtk/gtk_location_service.hpp"

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <utility>

#include "core/boundary.hpp"

namespace pb::system::gtk {
namespace {

constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* kManagerInterface = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClientInterface = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocationInterface = "org.freedesktop.GeoClue2.Location";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";

bool is_access_denied(const GError* error) {
    // A null error counts as not denied, so callers can pass the error of a successful call. Local
    // failures, such as a closed connection, carry no remote name and are not denials either.
    if (!error || !g_dbus_error_is_remote_error(error)) return false;
    gchar* name = g_dbus_error_get_remote_error(error);
    const bool denied = name && std::string(name) == kAccessDenied;
    g_free(name);
    return denied;
}

// One asynchronous call whose reply reaches `done` on the caller's context
// (reply or error, exactly one of them set).
using Reply = std::function<void(GVariant* reply, GError* error)>;

// `parameters` may be a fresh floating variant, which the call takes over. A null `reply_type`
// leaves the reply's type unchecked; a given one turns a mismatched reply into an error, so `done`
// can unpack without testing.
void call(GDBusConnection* bus, const std::string& path, const char* interface, const char* method,
          GVariant* parameters, const GVariantType* reply_type, Reply done) {
    // The callback is a C function with one data pointer, so `done` moves to the heap and is freed
    // after its single run.
    auto* heap = new Reply(std::move(done));
    g_dbus_connection_call(
        bus, kGeoClueName, path.c_str(), interface, method, parameters, reply_type, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Reply> reply_to(static_cast<Reply*>(data));
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            boundary_call({"location", "GeoClue reply"}, [&] { (*reply_to)(reply, error); });
            // Reply and error are released here, so `done` only borrows them and must copy what it
            // keeps.
            if (reply) g_variant_unref(reply);
            g_clear_error(&error);
        },
        heap);
}

void set_property(GDBusConnection* bus, const std::string& path, const char* name, GVariant* value,
                  Reply done) {
    // The interface that owns the property travels as an argument, because the call itself goes to
    // the standard properties interface.
    call(bus, path, kPropertiesInterface, "Set", g_variant_new("(ssv)", kClientInterface, name, value),
         nullptr, std::move(done));
}

GBusType bus_type(GtkLocationService::Bus bus) {
    return bus == GtkLocationService::Bus::Session ? G_BUS_TYPE_SESSION : G_BUS_TYPE_SYSTEM;
}

}  // namespace

unsigned geoclue_accuracy_level(double metres) {
    // Written as a negation so that NaN, which fails every comparison, lands here with the
    // negative values.
    if (!(metres >= 0)) return kGeoClueCity;
    // Each bound belongs to the coarser level: 100 gives neighbourhood, 99 gives street, 10 still
    // street, and 5 or 0 exact.
    if (metres >= 1000) return kGeoClueCity;
    if (metres >= 100) return kGeoClueNeighborhood;
    if (metres >= 10) return kGeoClueStreet;
    return kGeoClueExact;
}

struct GtkLocationService::Impl {
    std::string desktop_id;
    Bus bus = Bus::System;

    // The bus, or null when there is none; connected on first use.
    GDBusConnection* connection() const {
        // One attempt only: a failed connection is remembered, and later calls return null without
        // trying again. `bus` must therefore be set before the first call.
        if (!m_tried) {
            m_tried = true;
            m_bus = g_bus_get_sync(bus_type(bus), nullptr, nullptr);
        }
        return m_bus;
    }
    ~Impl() {
        if (m_bus) g_object_unref(m_bus);
    }

private:
    mutable bool m_tried = false;
    mutable GDBusConnection* m_bus = nullptr;
};

namespace {

// A manager's state, shared with its replies in flight: a reply that comes
// after the manager is gone finds it expired and does nothing.
struct ManagerState {
    GDBusConnection* bus = nullptr;  // referenced
    std::string desktop_id;
    LocationManagerDelegate* delegate = nullptr;
    LocationManager* manager = nullptr;
    unsigned accuracy = kGeoClueCity;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    // True from the GetClient call until Start is answered or a step fails; with `started` it
    // keeps a second request from running the chain twice.
    bool starting = false;
    bool started = false;
    // A location request is waiting for a fix.
    bool wanted = false;
    std::string client;
    guint subscription = 0;
    // The latest position read; it stays after delivery, so later requests can be answered from
    // it.
    std::optional<Coordinate> fix;

    ~ManagerState() {
        // Unsubscribing and the Stop call both need the connection, so its reference is dropped
        // last.
        if (subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
        // The client stops once nobody needs it; the reply is not awaited.
        if (started && !client.empty())
            call(bus, client, kClientInterface, "Stop", nullptr, nullptr, [](GVariant*, GError*) {});
        if (bus) g_object_unref(bus);
    }

    // A null error means the failure was found here rather than reported by the bus, and gets the
    // generic text.
    void fail(const GError* error) {
        if (!delegate) return;
        LocationError e;
        e.domain = ErrorDomain::Location;
        e.code = kLocationUnknown;
        e.message = error ? error->message : "GeoClue failed";
        delegate->did_fail(*manager, e);
    }

    void authorized(AuthorizationStatus s) {
        // Stored before the delegate is told, so that it reads the new status if it asks the
        // manager.
        status = s;
        if (delegate) delegate->did_change_authorization(*manager);
    }

    void deliver() {
        if (!wanted || !fix) return;
        // Cleared before the delegate runs, so a request made from inside the callback is not
        // wiped out afterwards.
        wanted = false;
        const Coordinate c = *fix;
        if (delegate) delegate->did_update_locations(*manager, {c});
    }
};

using WeakState = std::weak_ptr<ManagerState>;

void read_location(const WeakState& weak, const std::string& path) {
    auto state = weak.lock();
    // "/" is a valid object path used to say that there is no object, so there is nothing to read.
    if (!state || path.empty() || path == "/") return;
    call(state->bus, path, kPropertiesInterface, "GetAll", g_variant_new("(s)", kLocationInterface),
         G_VARIANT_TYPE("(a{sv})"), [weak](GVariant* reply, GError* error) {
             auto self = weak.lock();
             if (!self) return;
             if (!reply) return self->fail(error);
             GVariant* props = g_variant_get_child_value(reply, 0);
             double lat = 0, lon = 0;
             // Both values must be present as doubles; a lone latitude is reported as a failure
             // and leaves the previous fix in place.
             const bool have = g_variant_lookup(props, "Latitude", "d", &lat) &&
                               g_variant_lookup(props, "Longitude", "d", &lon);
             g_variant_unref(props);
             if (!have) return self->fail(nullptr);
             self->fix = Coordinate{lat, lon};
             self->deliver();
         });
}

void on_location_updated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) {
    boundary_call({"location", "GeoClue location"}, [&] {
        const gchar* old_path = nullptr;
        const gchar* new_path = nullptr;
        // The paths are borrowed from `parameters`; passing one on as a std::string copies it
        // before the signal's data goes away.
        g_variant_get(parameters, "(&o&o)", &old_path, &new_path);
        read_location(*static_cast<WeakState*>(data), new_path ? new_path : "");
    });
}

// The client's start, the last step: granted is when-in-use authorisation.
void start(const WeakState& weak) {
    auto state = weak.lock();
    if (!state) return;
    call(state->bus, state->client, kClientInterface, "Start", nullptr, nullptr,
         [weak](GVariant*, GError* error) {
             auto self = weak.lock();
             if (!self) return;
             self->starting = false;
             // A refusal becomes a status change, while any other error goes to `did_fail` and
             // leaves the status alone.
             if (is_access_denied(error)) return self->authorized(AuthorizationStatus::Denied);
             if (error) return self->fail(error);
             self->started = true;
             self->authorized(AuthorizationStatus::AuthorizedWhenInUse);
         });
}

// Sets one property of the client, then goes on with `then`.
void configure(const WeakState& weak, const char* name, GVariant* value, void (*then)(const WeakState&)) {
    auto state = weak.lock();
    if (!state) return;
    set_property(state->bus, state->client, name, value, [weak, then](GVariant*, GError* error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
            // The chain ends here without reaching Start, so the flag is cleared; otherwise later
            // authorisation requests would be ignored.
            self->starting = false;
            return self->fail(error);
        }
        then(weak);
    });
}

void set_accuracy(const WeakState& weak) {
    auto state = weak.lock();
    if (!state) return;
    // The accuracy is read at this step, so a value set on the manager afterwards is only stored
    // and not sent to the client.
    configure(weak, "RequestedAccuracyLevel", g_variant_new_uint32(state->accuracy), start);
}

void start_client(const WeakState& weak) {
    auto state = weak.lock();
    if (!state) return;
    // Subscribed before the client is configured and started, so that its first update cannot be
    // missed. The subscription owns a heap copy of the weak pointer, freed by the last callback,
    // and so does not keep the state alive.
    state->subscription = g_dbus_connection_signal_subscribe(
        state->bus, kGeoClueName, kClientInterface, "LocationUpdated", state->client.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_location_updated, new WeakState(weak),
        [](gpointer data) { delete static_cast<WeakState*>(data); });
    configure(weak, "DesktopId", g_variant_new_string(state->desktop_id.c_str()), set_accuracy);
}

class GeoClueManager final : public LocationManager {
public:
    GeoClueManager(GDBusConnection* bus, std::string desktop_id) : m_state(std::make_shared<ManagerState>()) {
        m_state->bus = bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr;
        m_state->desktop_id = std::move(desktop_id);
        m_state->manager = this;
    }

    void set_delegate(LocationManagerDelegate* delegate) override { m_state->delegate = delegate; }
    void set_desired_accuracy(double metres) override { m_state->accuracy = geoclue_accuracy_level(metres); }
    AuthorizationStatus authorization_status() const override { return m_state->status; }

    void request_when_in_use_authorization() override {
        if (m_state->starting || m_state->started) return;
        // Without a bus the delegate hears of the failure before this method returns, not later
        // from the main context.
        if (!m_state->bus) return m_state->fail(nullptr);
        m_state->starting = true;
        WeakState weak = m_state;
        call(m_state->bus, kManagerPath, kManagerInterface, "GetClient", nullptr, G_VARIANT_TYPE("(o)"),
             [weak](GVariant* reply, GError* error) {
                 auto self = weak.lock();
                 if (!self) return;
                 if (!reply) {
                     self->starting = false;
                     if (is_access_denied(error)) return self->authorized(AuthorizationStatus::Denied);
                     return self->fail(error);
                 }
                 const gchar* path = nullptr;
                 g_variant_get(reply, "(&o)", &path);
                 // Copied, since the path belongs to the reply; all later calls and the signal
                 // filter address the client by it.
                 self->client = path ? path : "";
                 start_client(weak);
             });
    }

    void request_location() override {
        m_state->wanted = true;
        // With a fix already stored the delegate is called before this returns; otherwise the
        // request waits for the next one read.
        m_state->deliver();
    }

private:
    std::shared_ptr<ManagerState> m_state;
};

}  // namespace

GtkLocationService::GtkLocationService(std::string desktop_id, Bus bus) : m_impl(std::make_shared<Impl>()) {
    m_impl->desktop_id = std::move(desktop_id);
    m_impl->bus = bus;
}

GtkLocationService::~GtkLocationService() = default;

// Blocks on up to two calls to the bus itself. A call that fails yields null and counts as a no.
bool GtkLocationService::location_services_enabled() const {
    GDBusConnection* bus = m_impl->connection();
    if (!bus) return false;
    auto ask = [bus](const char* method, GVariant* parameters, const GVariantType* type) {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, parameters, type,
                                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    };
    if (GVariant* owned = ask("NameHasOwner", g_variant_new("(s)", kGeoClueName), G_VARIANT_TYPE("(b)"))) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        g_variant_unref(owned);
        if (has) return true;
    }
    // A service that is not running still counts when the bus can start it on demand.
    bool activatable = false;
    if (GVariant* names = ask("ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"))) {
        GVariantIter* iter = nullptr;
        const gchar* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (g_variant_iter_next(iter, "&s", &name))
            if (std::string(name) == kGeoClueName) activatable = true;
        g_variant_iter_free(iter);
        g_variant_unref(names);
    }
    return activatable;
}

std::shared_ptr<LocationManager> GtkLocationService::create_manager() {
    // A null connection is accepted: the manager is still created, and reports the failure once
    // authorisation is requested.
    return std::make_shared<GeoClueManager>(m_impl->connection(), m_impl->desktop_id);
}

}  // namespace pb::system::gtk
