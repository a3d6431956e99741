#include "support/fake_dbus/fake_dbus.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pb::testing {

// ---------------------------------------------------------------------------
// The service skeleton: a thread running a private main context, on which
// the connection's method calls and name events arrive.

struct FakeBusService::Impl {
    FakeBusService* owner = nullptr;
    std::string bus_name;
    std::string object_path;
    std::string xml;

    // The loop, the connection's callbacks and the held calls belong to this context. It is
    // created in the constructor and outlives the thread, so stop() can quit the loop from outside
    // and then join.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = nullptr;
    std::vector<guint> registrations;  // one per interface of the node
    guint owner_id = 0;

    // Guards the outcome of the start (phase, error) and the unique name, which the service thread
    // writes and the test's thread reads. The condition variable wakes start() when phase leaves
    // Starting.
    std::mutex mutex;
    std::condition_variable cv;
    enum class Phase { Starting, Owned, Failed } phase = Phase::Starting;
    std::string error;
    std::string unique;

    // Service thread only: calls answered later, with their replies.
    std::vector<std::pair<GDBusMethodInvocation*, GVariant*>> held;
};

namespace {

void handle_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);
GVariant* handle_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GError**, gpointer data);
gboolean handle_set_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                             GVariant* value, GError** error, gpointer data);

const GDBusInterfaceVTable kVTable = {handle_call, handle_get_property, handle_set_property, {}};

}  // namespace

// A friend in all but name: the C callbacks reach the virtual hooks here.
struct ServiceAccess {
    static GVariant* call(FakeBusService& s, const std::string& sender, const std::string& method,
                          GVariant* p, std::string& error_name) {
        return s.on_call(sender, method, p, error_name);
    }
    static GVariant* property(FakeBusService& s, const std::string& name) { return s.on_get_property(name); }
    static bool set_property(FakeBusService& s, const std::string& name, GVariant* value) {
        return s.on_set_property(name, value);
    }
};

namespace {

// Neither the object path nor the interface name is passed on, so on_call tells methods apart by
// name alone. Two interfaces served by one object must not use the same method name for different
// things.
void handle_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* impl = static_cast<FakeBusService::Impl*>(data);
    std::string error_name;
    GVariant* reply = ServiceAccess::call(*impl->owner, sender ? sender : "", method, parameters, error_name);
    // A held reply arrives floating from g_variant_new, so it is sunk here to keep it alive until
    // answer_held() or the end of the service. The return leaves the invocation unanswered, and
    // the caller keeps waiting.
    if (error_name == FakeBusService::kHoldReply) {
        // The invocation's reference is the held call's until it is answered.
        impl->held.emplace_back(invocation, reply ? g_variant_ref_sink(reply) : nullptr);
        return;
    }
    if (!error_name.empty()) {
        g_dbus_method_invocation_return_dbus_error(invocation, error_name.c_str(),
                                                   "refused by the fake service");
        return;
    }
    // This call consumes the invocation and the floating reply, so neither is released here. A
    // null reply is sent as an empty body, which is what methods without out arguments need.
    g_dbus_method_invocation_return_value(invocation, reply);
}

GVariant* handle_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GError**, gpointer data) {
    auto* impl = static_cast<FakeBusService::Impl*>(data);
    return ServiceAccess::property(*impl->owner, name);
}

// A hook that returns false must become a GError here, because returning FALSE to GDBus requires
// one to be set. The caller then gets PROPERTY_READ_ONLY, whether the hook refused the name or the
// value's type.
gboolean handle_set_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                             GVariant* value, GError** error, gpointer data) {
    auto* impl = static_cast<FakeBusService::Impl*>(data);
    if (ServiceAccess::set_property(*impl->owner, name, value)) return TRUE;
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "the property %s is read-only", name);
    return FALSE;
}

// Only the first outcome counts. Once phase has left Starting, a later report, such as the name
// being lost after it was owned, changes neither phase nor error, so the result start() gave stays
// as it was.
void finish_start(FakeBusService::Impl* impl, FakeBusService::Impl::Phase phase, std::string error) {
    std::lock_guard lock(impl->mutex);
    if (impl->phase != FakeBusService::Impl::Phase::Starting) return;
    impl->phase = phase;
    impl->error = std::move(error);
    impl->cv.notify_all();
}

// Body of the service thread. The context is pushed as the thread default first, because GDBus
// delivers method calls and name events on the context that was the default when the object was
// registered and the name requested. Without that they would go to the global context, which this
// thread does not run.
void run_service(FakeBusService::Impl* impl) {
    g_main_context_push_thread_default(impl->context);
    GError* error = nullptr;
    // A connection of its own, so that the service's unique name differs
    // from the one the code under test uses.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // Both flags are needed: the first takes the client's side of the authentication, the second
    // makes GDBus greet the bus, which is how the connection gets its unique name.
    if (address)
        impl->connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    g_free(address);
    if (impl->connection) {
        impl->node = g_dbus_node_info_new_for_xml(impl->xml.c_str(), &error);
        // Every interface goes on the same object path with the same callbacks. The first error
        // ends the loop, and a partly registered object counts as a failed start below. XML that
        // has no interface also fails, with the text "cannot register" since no GError exists
        // then.
        for (GDBusInterfaceInfo** i = impl->node ? impl->node->interfaces : nullptr; i && *i && !error; ++i)
            if (guint id = g_dbus_connection_register_object(impl->connection, impl->object_path.c_str(), *i,
                                                             &kVTable, impl, nullptr, &error))
                impl->registrations.push_back(id);
    }
    if (impl->registrations.empty() || error) {
        finish_start(impl, FakeBusService::Impl::Phase::Failed, error ? error->message : "cannot register");
        g_clear_error(&error);
    } else {
        {
            std::lock_guard lock(impl->mutex);
            impl->unique = g_dbus_connection_get_unique_name(impl->connection);
        }
        // The objects are registered before the name is requested, so a client that sees the name
        // appear can call at once. DO_NOT_QUEUE makes a name that is already taken fire the lost
        // callback instead of waiting in line, so start() returns false rather than blocking.
        impl->owner_id = g_bus_own_name_on_connection(
            impl->connection, impl->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
            [](GDBusConnection*, const gchar*, gpointer data) {
                finish_start(static_cast<FakeBusService::Impl*>(data), FakeBusService::Impl::Phase::Owned,
                             "");
            },
            [](GDBusConnection*, const gchar* name, gpointer data) {
                finish_start(static_cast<FakeBusService::Impl*>(data), FakeBusService::Impl::Phase::Failed,
                             std::string("cannot own ") + name);
            },
            impl, nullptr);
        // The callbacks above are dispatched by this loop, so start() can only see Owned once the
        // loop is running. That is why a quit from stop() after a successful start cannot come too
        // early and be missed. After a lost name the loop also keeps running until stop().
        g_main_loop_run(impl->loop);
        g_bus_unown_name(impl->owner_id);
        for (guint id : impl->registrations) g_dbus_connection_unregister_object(impl->connection, id);
        // Deliver the name's release before the connection goes.
        g_dbus_connection_flush_sync(impl->connection, nullptr, nullptr);
    }
    if (impl->connection) {
        g_dbus_connection_close_sync(impl->connection, nullptr, nullptr);
        g_object_unref(impl->connection);
    }
    // Held calls are dropped unanswered, as by a server that was killed.
    for (auto& [invocation, reply] : impl->held) {
        // Answering an invocation would have consumed its reference, so a call dropped without an
        // answer must give it back here, along with the reply sunk in handle_call.
        g_object_unref(invocation);
        if (reply) g_variant_unref(reply);
    }
    impl->held.clear();
    if (impl->node) g_dbus_node_info_unref(impl->node);
    // Run what the closing left behind on this context.
    while (g_main_context_iteration(impl->context, FALSE)) {
    }
    g_main_context_pop_thread_default(impl->context);
}

}  // namespace

FakeBusService::FakeBusService(std::string bus_name, std::string object_path, std::string introspection_xml)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->owner = this;
    m_impl->bus_name = std::move(bus_name);
    m_impl->object_path = std::move(object_path);
    m_impl->xml = std::move(introspection_xml);
    m_impl->context = g_main_context_new();
    m_impl->loop = g_main_loop_new(m_impl->context, FALSE);
}

FakeBusService::~FakeBusService() {
    stop();
    g_main_loop_unref(m_impl->loop);
    g_main_context_unref(m_impl->context);
}

// Can be called repeatedly: the derived destructor joins the thread, and the call from the base
// destructor then finds nothing joinable. If the start failed before the loop ran, the quit has no
// effect and the join just collects the finished thread.
void FakeBusService::stop() {
    if (m_impl->thread.joinable()) {
        g_main_loop_quit(m_impl->loop);
        m_impl->thread.join();
    }
}

// Blocks until the service thread reports Owned or Failed, so after true the name is already on
// the bus. A further call while the thread has not been joined starts nothing and repeats the
// first outcome.
bool FakeBusService::start() {
    if (m_impl->thread.joinable()) {
        std::lock_guard lock(m_impl->mutex);
        return m_impl->phase == Impl::Phase::Owned;
    }
    m_impl->thread = std::thread(run_service, m_impl.get());
    std::unique_lock lock(m_impl->mutex);
    m_impl->cv.wait(lock, [&] { return m_impl->phase != Impl::Phase::Starting; });
    return m_impl->phase == Impl::Phase::Owned;
}

// Read it after start() has returned. The text is written once, before start() is woken, and is
// empty when the name was owned.
const std::string& FakeBusService::error() const {
    return m_impl->error;
}

std::string FakeBusService::unique_name() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->unique;
}

// The held list has no lock because only the service thread touches it. The work is therefore
// queued on that thread's context, and a test calling this may get control back before the replies
// have gone out.
void FakeBusService::answer_held() {
    g_main_context_invoke(
        m_impl->context,
        [](gpointer data) -> gboolean {
            auto* impl = static_cast<Impl*>(data);
            for (auto& [invocation, reply] : impl->held) {
                g_dbus_method_invocation_return_value(invocation, reply);
                // The reply was sunk when it was held, so sending it takes a reference of its own
                // and ours must still be released. The invocation is consumed by the send and
                // needs no unref.
                if (reply) g_variant_unref(reply);
            }
            impl->held.clear();
            return G_SOURCE_REMOVE;
        },
        m_impl.get());
}

GVariant* FakeBusService::on_get_property(const std::string&) {
    return nullptr;
}

bool FakeBusService::on_set_property(const std::string&, GVariant*) {
    return false;
}

// Uses the interface listed first in the introspection XML, so the order there matters. Needs a
// successful start(), since the node is parsed on the service thread.
void FakeBusService::emit(const std::string& signal, GVariant* parameters) {
    emit(m_impl->node->interfaces[0]->name, signal, parameters);
}

// The null destination makes it a broadcast. The flush waits until the signal has been written
// out, and floating parameters are consumed by the emit call, so callers can pass a fresh
// g_variant_new.
void FakeBusService::emit(const std::string& interface, const std::string& signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(m_impl->connection, nullptr, m_impl->object_path.c_str(), interface.c_str(),
                                  signal.c_str(), parameters, nullptr);
    g_dbus_connection_flush_sync(m_impl->connection, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// The notification server.

namespace {

// GDBus checks incoming arguments against these signatures before it calls handle_call. The format
// strings in on_call rely on that, so a changed argument type here must be changed there too.
constexpr const char* kNotificationsXml = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

struct FakeNotificationServer::State {
    std::string server_name;
    std::mutex mutex;
    // Nothing sets this back to false: answer_held() releases the calls waiting at that moment,
    // and a later Notify is held again.
    bool hold = false;
    std::uint32_t next_id = 1;
    std::vector<ReceivedNotification> received;
    std::vector<std::uint32_t> closed_by_client;
};

FakeNotificationServer::FakeNotificationServer(std::string server_name)
    : FakeBusService("org.freedesktop.Notifications", "/org/freedesktop/Notifications", kNotificationsXml),
      m_state(std::make_shared<State>()) {
    m_state->server_name = std::move(server_name);
}

FakeNotificationServer::~FakeNotificationServer() {
    stop();
}

void FakeNotificationServer::hold_answers() {
    std::lock_guard lock(m_state->mutex);
    m_state->hold = true;
}

GVariant* FakeNotificationServer::on_call(const std::string&, const std::string& method, GVariant* parameters,
                                          std::string& error_name) {
    if (method == "GetCapabilities") {
        const gchar* caps[] = {"actions", "body", nullptr};
        return g_variant_new("(^as)", caps);
    }
    if (method == "GetServerInformation")
        return g_variant_new("(ssss)", m_state->server_name.c_str(), "plumeboard-tests", "1", "1.2");
    if (method == "CloseNotification") {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        {
            std::lock_guard lock(m_state->mutex);
            m_state->closed_by_client.push_back(id);
        }
        // The id is recorded before the signal, so a test that reacts to the signal already finds
        // it in closed_by_client(). Reason 3 means closed by a call. The signal leaves before the
        // method's own reply and is sent for any id, known or not.
        emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
        return nullptr;
    }
    if (method == "Notify") {
        ReceivedNotification n;
        const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        GVariantIter* actions = nullptr;
        GVariantIter* hints = nullptr;
        // The & strings point into parameters and must not be freed, so they are copied into n
        // below. The two iterators are allocated here and need their own free.
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &n.replaces_id, &icon, &summary, &body,
                      &actions, &hints, &n.expire_timeout);
        n.app_name = app;
        n.summary = summary;
        n.body = body;
        const gchar* action = nullptr;
        while (g_variant_iter_next(actions, "&s", &action)) n.actions.emplace_back(action);
        g_variant_iter_free(actions);
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
            // Printed without type annotations, so a string keeps its quotes: a hint holding mail
            // is stored as 'mail', and a boolean as true. Each value comes with a reference that
            // is released after printing.
            gchar* text = g_variant_print(value, FALSE);
            n.hints[key] = text;
            g_free(text);
            g_variant_unref(value);
        }
        g_variant_iter_free(hints);
        std::lock_guard lock(m_state->mutex);
        // With replaces_id 0 the ids count up from 1. After two such calls gave 1 and 2, a Notify
        // replacing 1 answers 1 again and the next new one gets 3. A replacement is appended to
        // received as a further entry and does not overwrite the earlier one.
        n.id = n.replaces_id != 0 ? n.replaces_id : m_state->next_id++;
        m_state->received.push_back(n);
        // The notification is recorded already, so a test can see it in received() while the
        // caller still waits for its id.
        if (m_state->hold) error_name = kHoldReply;
        return g_variant_new("(u)", n.id);
    }
    error_name = "org.freedesktop.DBus.Error.UnknownMethod";
    return nullptr;
}

std::vector<ReceivedNotification> FakeNotificationServer::received() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->received;
}

std::vector<std::uint32_t> FakeNotificationServer::closed_by_client() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->closed_by_client;
}

void FakeNotificationServer::invoke_action(std::uint32_t id, const std::string& action_key) {
    emit("ActionInvoked", g_variant_new("(us)", id, action_key.c_str()));
}

void FakeNotificationServer::close(std::uint32_t id, std::uint32_t reason) {
    emit("NotificationClosed", g_variant_new("(uu)", id, reason));
}

// ---------------------------------------------------------------------------
// The StatusNotifierWatcher.

namespace {

constexpr const char* kWatcherXml = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

}  // namespace

struct FakeStatusNotifierWatcher::State {
    std::mutex mutex;
    std::vector<RegisteredItem> items;
};

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher()
    : FakeBusService("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", kWatcherXml),
      m_state(std::make_shared<State>()) {}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    stop();
}

GVariant* FakeStatusNotifierWatcher::on_call(const std::string& sender, const std::string& method,
                                             GVariant* parameters, std::string& error_name) {
    if (method == "RegisterStatusNotifierItem") {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        {
            std::lock_guard lock(m_state->mutex);
            m_state->items.push_back({sender, service});
        }
        // An item may register by object path alone, which means nothing without its connection.
        // Sender :1.7 with /StatusNotifierItem is announced as :1.7/StatusNotifierItem, while a
        // bus name is announced unchanged. The property below builds the same strings, and both
        // must agree for a host to match them.
        const std::string full = service[0] == '/' ? sender + service : std::string(service);
        emit("StatusNotifierItemRegistered", g_variant_new("(s)", full.c_str()));
        return nullptr;
    }
    // Accepted without effect, as IsStatusNotifierHostRegistered answers true from the beginning.
    if (method == "RegisterStatusNotifierHost") return nullptr;
    error_name = "org.freedesktop.DBus.Error.UnknownMethod";
    return nullptr;
}

GVariant* FakeStatusNotifierWatcher::on_get_property(const std::string& name) {
    if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (name == "ProtocolVersion") return g_variant_new_int32(0);
    if (name == "RegisteredStatusNotifierItems") {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
        std::lock_guard lock(m_state->mutex);
        for (const auto& item : m_state->items) {
            const std::string full = item.service[0] == '/' ? item.sender + item.service : item.service;
            g_variant_builder_add(&builder, "s", full.c_str());
        }
        return g_variant_builder_end(&builder);
    }
    return nullptr;
}

std::vector<RegisteredItem> FakeStatusNotifierWatcher::items() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->items;
}

// ---------------------------------------------------------------------------
// GeoClue 2.

namespace {

constexpr const char* kGeoCluePath = "/org/freedesktop/GeoClue2/Manager";
// Manager comes first, so a plain emit() would send from the wrong interface, and LocationUpdated
// has to name Client. Property names must stay distinct across the interfaces, because the hooks
// see only the name.
constexpr const char* kGeoClueXml = R"(
<node>
  <interface name="org.freedesktop.GeoClue2.Manager">
    <method name="GetClient"><arg type="o" direction="out"/></method>
    <method name="CreateClient"><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Client">
    <method name="Start"/>
    <method name="Stop"/>
    <property name="Location" type="o" access="read"/>
    <property name="DesktopId" type="s" access="readwrite"/>
    <property name="RequestedAccuracyLevel" type="u" access="readwrite"/>
    <property name="Active" type="b" access="read"/>
    <signal name="LocationUpdated"><arg type="o"/><arg type="o"/></signal>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Location">
    <property name="Latitude" type="d" access="read"/>
    <property name="Longitude" type="d" access="read"/>
    <property name="Accuracy" type="d" access="read"/>
  </interface>
</node>)";

}  // namespace

struct FakeGeoClue::State {
    mutable std::mutex mutex;
    double latitude = 0, longitude = 0;
    bool denied = false;
    bool active = false;
    Seen seen;
};

FakeGeoClue::FakeGeoClue(double latitude, double longitude)
    : FakeBusService("org.freedesktop.GeoClue2", kGeoCluePath, kGeoClueXml),
      m_state(std::make_shared<State>()) {
    m_state->latitude = latitude;
    m_state->longitude = longitude;
}

FakeGeoClue::~FakeGeoClue() {
    stop();
}

void FakeGeoClue::deny() {
    std::lock_guard lock(m_state->mutex);
    m_state->denied = true;
}

FakeGeoClue::Seen FakeGeoClue::seen() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->seen;
}

GVariant* FakeGeoClue::on_call(const std::string&, const std::string& method, GVariant*,
                               std::string& error_name) {
    if (method == "GetClient" || method == "CreateClient") return g_variant_new("(o)", kGeoCluePath);
    if (method == "Start") {
        bool denied = false;
        {
            std::lock_guard lock(m_state->mutex);
            ++m_state->seen.starts;
            denied = m_state->denied;
            // A refused Start is still counted in starts but leaves the client inactive, so
            // Location keeps answering "/", the path used for no location. The lock ends before
            // the signal is sent.
            m_state->active = !denied;
        }
        if (denied) {
            error_name = "org.freedesktop.DBus.Error.AccessDenied";
            return nullptr;
        }
        // The location object is this same path.
        emit("org.freedesktop.GeoClue2.Client", "LocationUpdated", g_variant_new("(oo)", "/", kGeoCluePath));
        // LocationUpdated has gone out before this empty reply, so a client must subscribe to the
        // signal before it calls Start. The old location is given as "/" on every Start.
        return nullptr;
    }
    if (method == "Stop") {
        std::lock_guard lock(m_state->mutex);
        ++m_state->seen.stops;
        m_state->active = false;
        return nullptr;
    }
    error_name = "org.freedesktop.DBus.Error.UnknownMethod";
    return nullptr;
}

GVariant* FakeGeoClue::on_get_property(const std::string& name) {
    std::lock_guard lock(m_state->mutex);
    if (name == "Latitude") return g_variant_new_double(m_state->latitude);
    if (name == "Longitude") return g_variant_new_double(m_state->longitude);
    if (name == "Accuracy") return g_variant_new_double(1000);
    if (name == "Location") return g_variant_new_object_path(m_state->active ? kGeoCluePath : "/");
    if (name == "Active") return g_variant_new_boolean(m_state->active);
    if (name == "DesktopId") return g_variant_new_string(m_state->seen.desktop_id.c_str());
    if (name == "RequestedAccuracyLevel") return g_variant_new_uint32(m_state->seen.accuracy_level);
    return nullptr;
}

// Stores what the client says about itself, for seen() and for reading back. The type is checked
// before the value is unpacked, and any other name or type is refused.
bool FakeGeoClue::on_set_property(const std::string& name, GVariant* value) {
    std::lock_guard lock(m_state->mutex);
    if (name == "DesktopId" && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        m_state->seen.desktop_id = g_variant_get_string(value, nullptr);
        return true;
    }
    if (name == "RequestedAccuracyLevel" && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        m_state->seen.accuracy_level = g_variant_get_uint32(value);
        return true;
    }
    return false;
}

}  // namespace pb::testing
