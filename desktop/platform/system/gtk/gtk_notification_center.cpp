#include "platform/system/gtk/gtk_notification_center.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/async.hpp"
#include "core/boundary.hpp"
#include "core/diagnostics.hpp"
#include "platform/system/system_services.hpp"

namespace pb::system::gtk {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Calls to the server at once; the rest wait their turn in posting order.
constexpr std::size_t kMaxInFlight = 64;
// Requests kept at most while no server takes them; the oldest go first.
constexpr std::size_t kMaxKept = 10000;
// The notification's reason for closing when the user dismissed it.
constexpr std::uint32_t kDismissedByUser = 2;

// Whether a failed call means that no server took it: nobody owns (or can
// be started for) the name, or its owner left the bus without answering.
// Anything else is the server's own refusal.
bool is_server_gone(const GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) return true;
    if (!g_dbus_error_is_remote_error(error)) return false;
    gchar* name = g_dbus_error_get_remote_error(error);
    const std::string remote = name ? name : "";
    g_free(name);
    return remote == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           remote == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           remote == "org.freedesktop.DBus.Error.NoReply" ||
           remote == "org.freedesktop.DBus.Error.TimedOut" ||
           remote.rfind("org.freedesktop.DBus.Error.Spawn.", 0) == 0;
}

// Servers that show every action as a button and take a click on the
// notification itself as its dismissal, without invoking an action.
bool body_click_only_dismisses(const std::string& server) {
    return server == "Xfce Notify Daemon";
}

}  // namespace

// Everything but the mutex-guarded fields lives on the centre's thread.
struct GtkNotificationCenter::Impl {
    std::string app_name;
    gint64 keep_us = 0;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    async::NamedThread thread;

    mutable std::mutex mutex;
    NotificationCenterDelegate* delegate = nullptr;
    std::function<void(const std::string&)> on_click;

    // Centre thread only, from here on.
    GDBusConnection* bus = nullptr;
    std::string bus_error;
    guint watch = 0;
    guint action_signal = 0;
    guint closed_signal = 0;
    // Cancels the calls that belong to no kept request as the centre ends.
    GCancellable* closing = nullptr;
    // Asynchronous calls whose callback has not run yet.
    std::size_t calls_out = 0;
    // The centre is ending: what still arrives is not acted on.
    bool stopping = false;

    // The server's unique name on the bus; empty while nobody owns the name.
    std::string owner;
    // The last call found no server: requests wait for one, the oldest
    // sent alone as a probe (which starts a server the bus can start).
    bool waiting = false;
    bool body_click_dismisses = false;

    // A request not yet taken by a server, in posting order.
    struct Kept {
        NotificationRequest request;
        AddCompletion completion;
        gint64 since = 0;
        bool in_flight = false;
        std::string sent_to;  // the owner known when it was sent
        std::uint64_t attempt = 0;
        GCancellable* cancel = nullptr;
    };
    std::map<std::uint64_t, Kept> kept;
    std::uint64_t next_seq = 1;
    std::size_t in_flight = 0;
    // Identifiers with a request in flight: a later one with the same
    // identifier waits for its answer, to replace what it showed.
    std::unordered_map<std::string, std::size_t> in_flight_ids;
    // Each identifier's latest kept request.
    std::unordered_map<std::string, std::uint64_t> latest;
    GSource* expiry = nullptr;

    // The notifications shown, oldest first, by the server's id and by
    // identifier; at most kShownRemembered.
    struct Shown {
        std::uint32_t id = 0;
        std::string identifier;
        bool clicked = false;
    };
    std::list<Shown> shown;
    std::unordered_map<std::uint32_t, std::list<Shown>::iterator> shown_by_id;
    std::unordered_map<std::string, std::list<Shown>::iterator> shown_by_identifier;

    // Runs `job` on the centre's thread, never inline.
    void post(std::function<void()> job) {
        auto* heap = new std::function<void()>(std::move(job));
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                boundary_call({"notify", "notification job"},
                              [&] { (*static_cast<std::function<void()>*>(data))(); });
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context);
        g_source_unref(source);
    }

    void clicked(const std::string& identifier) {
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard lock(mutex);
            handler = on_click;
        }
        if (handler) handler(identifier);
    }

    void start();
    void stop();
    void add(NotificationRequest request, AddCompletion completion);
    void pump();
    void send(std::uint64_t seq, Kept& k);
    void settle(Kept& k);
    void finish(std::map<std::uint64_t, Kept>::iterator it, std::optional<std::string> error);
    void notified(std::uint64_t seq, std::uint64_t attempt, GVariant* reply, GError* error);
    void expire();
    void arm_expiry();
    void owner_changed(const std::string& new_owner);
    void read_server_info();
    void remember(std::uint32_t id, const std::string& identifier);
    void forget(std::unordered_map<std::uint32_t, std::list<Shown>::iterator>::iterator it);
    void forget_shown();
    void signal(const std::string& sender, const std::string& name, GVariant* parameters);
};

namespace {

using Impl = GtkNotificationCenter::Impl;

// What an asynchronous call's callback needs to find its request.
struct NotifyCall {
    Impl* impl;
    std::uint64_t seq;
    std::uint64_t attempt;
};

void on_notify_reply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    boundary_call({"notify", "notification answer"},
                  [&] { call->impl->notified(call->seq, call->attempt, reply, error); });
    if (reply) g_variant_unref(reply);
    g_clear_error(&error);
}

// A call whose answer goes to `done` (the reply, or null with the error).
void call_server(Impl* impl, const char* method, const GVariantType* reply_type, GCancellable* cancel,
                 std::function<void(GVariant*, GError*)> done) {
    ++impl->calls_out;
    struct Call {
        Impl* impl;
        std::function<void(GVariant*, GError*)> done;
    };
    g_dbus_connection_call(
        impl->bus, kName, kPath, kInterface, method, nullptr, reply_type, G_DBUS_CALL_FLAGS_NONE, -1, cancel,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            --call->impl->calls_out;
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // A call cancelled as the centre ends answers nobody.
            if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                boundary_call({"notify", "notification server answer"}, [&] { call->done(reply, error); });
            if (reply) g_variant_unref(reply);
            g_clear_error(&error);
        },
        new Call{impl, std::move(done)});
}

}  // namespace

void Impl::start() {
    closing = g_cancellable_new();
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        bus_error = error ? error->message : "no session bus";
        g_clear_error(&error);
        diag::report("notify", "no session bus for notifications", bus_error);
        return;
    }
    // Signals from the name's owner only: the bus routes them by the name,
    // and each one's sender is checked against the owner watched below.
    auto on_signal = [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* name,
                        GVariant* parameters, gpointer data) {
        boundary_call({"notify", "notification signal"},
                      [&] { static_cast<Impl*>(data)->signal(sender ? sender : "", name, parameters); });
    };
    action_signal =
        g_dbus_connection_signal_subscribe(bus, kName, kInterface, "ActionInvoked", kPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    closed_signal =
        g_dbus_connection_signal_subscribe(bus, kName, kInterface, "NotificationClosed", kPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    // The name's owner as it changes: a new server is read again and takes
    // what the last one did not.
    watch = g_bus_watch_name_on_connection(
        bus, kName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* name_owner, gpointer data) {
            boundary_call({"notify", "notification server"},
                          [&] { static_cast<Impl*>(data)->owner_changed(name_owner ? name_owner : ""); });
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
            boundary_call({"notify", "notification server"},
                          [&] { static_cast<Impl*>(data)->owner_changed(""); });
        },
        this, nullptr);
}

void Impl::stop() {
    stopping = true;
    if (bus) {
        g_bus_unwatch_name(watch);
        g_dbus_connection_signal_unsubscribe(bus, action_signal);
        g_dbus_connection_signal_unsubscribe(bus, closed_signal);
    }
    if (expiry) {
        g_source_destroy(expiry);
        g_source_unref(expiry);
        expiry = nullptr;
    }
    for (auto& [seq, k] : kept)
        if (k.in_flight) g_cancellable_cancel(k.cancel);
    g_cancellable_cancel(closing);
    // Every call answers its cancellation through this context.
    while (calls_out > 0) g_main_context_iteration(context, TRUE);
    for (auto& [seq, k] : kept)
        if (k.in_flight) settle(k);
    kept.clear();
    latest.clear();
    forget_shown();
    g_clear_object(&bus);
    g_object_unref(closing);
}

void Impl::add(NotificationRequest request, AddCompletion completion) {
    if (!bus) {
        if (completion) completion(bus_error);
        return;
    }
    // A later request with the same identifier replaces one still waiting.
    if (auto l = latest.find(request.identifier); l != latest.end()) {
        auto it = kept.find(l->second);
        if (it != kept.end() && !it->second.in_flight) finish(it, std::nullopt);
    }
    const std::uint64_t seq = next_seq++;
    latest[request.identifier] = seq;
    Kept& k = kept[seq];
    k.request = std::move(request);
    k.completion = std::move(completion);
    k.since = g_get_monotonic_time();
    if (kept.size() > kMaxKept) finish(kept.begin(), std::string(kNoServer));
    pump();
}

void Impl::pump() {
    if (stopping) return;
    for (auto it = kept.begin(); it != kept.end() && in_flight < kMaxInFlight;) {
        const std::uint64_t seq = it->first;
        Kept& k = it->second;
        if (k.in_flight) {
            ++it;
            continue;
        }
        // Posted again with its identifier while it was out: the later one
        // is what shows.
        if (auto l = latest.find(k.request.identifier); l == latest.end() || l->second != seq) {
            finish(it++, std::nullopt);
            continue;
        }
        // With no server known, one request asks at a time, the oldest: a
        // later one sent beside it could reach a server that comes meanwhile
        // ahead of it.
        if (waiting || owner.empty()) {
            if (in_flight == 0) send(seq, k);
            break;
        }
        if (!in_flight_ids.contains(k.request.identifier)) send(seq, k);
        ++it;
    }
    arm_expiry();
}

void Impl::send(std::uint64_t seq, Kept& k) {
    const NotificationRequest& r = k.request;
    std::uint32_t replaces = 0;
    if (auto it = shown_by_identifier.find(r.identifier); it != shown_by_identifier.end())
        replaces = it->second->id;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The default action is what a click on the notification invokes; a
    // server that shows actions only as buttons shows it as one, with the
    // product's name.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", app_name.c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", kIdentifierHint, g_variant_new_string(r.identifier.c_str()));
    if (r.default_sound)
        g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string("message-new-instant"));
    g_variant_builder_add(&hints, "{sv}", "sender-pid", g_variant_new_int64(getpid()));
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", app_name.c_str(), replaces, "", r.title.c_str(),
                                         r.body.c_str(), &actions, &hints, -1);

    k.in_flight = true;
    ++k.attempt;
    k.sent_to = owner;
    k.cancel = g_cancellable_new();
    ++in_flight;
    ++in_flight_ids[r.identifier];
    ++calls_out;
    // No time-out: a server that holds its answer is waited for until the
    // request expires, or its name changes owner.
    g_dbus_connection_call(bus, kName, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, G_MAXINT, k.cancel, on_notify_reply,
                           new NotifyCall{this, seq, k.attempt});
}

// The request's call is over (answered, or abandoned for a new one).
void Impl::settle(Kept& k) {
    k.in_flight = false;
    --in_flight;
    if (auto it = in_flight_ids.find(k.request.identifier); it != in_flight_ids.end() && --it->second == 0)
        in_flight_ids.erase(it);
    g_clear_object(&k.cancel);
}

void Impl::finish(std::map<std::uint64_t, Kept>::iterator it, std::optional<std::string> error) {
    Kept& k = it->second;
    if (k.in_flight) {
        g_cancellable_cancel(k.cancel);
        settle(k);
    }
    if (auto l = latest.find(k.request.identifier); l != latest.end() && l->second == it->first)
        latest.erase(l);
    AddCompletion completion = std::move(k.completion);
    kept.erase(it);
    if (completion) completion(std::move(error));
}

void Impl::notified(std::uint64_t seq, std::uint64_t attempt, GVariant* reply, GError* error) {
    --calls_out;
    auto it = kept.find(seq);
    // An answer to a call given up for another (or to an expired request).
    if (it == kept.end() || !it->second.in_flight || it->second.attempt != attempt) return;
    Kept& k = it->second;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    settle(k);
    if (reply) {
        std::uint32_t id = 0;
        g_variant_get(reply, "(u)", &id);
        remember(id, k.request.identifier);
        waiting = false;
        finish(it, std::nullopt);
        pump();
        return;
    }
    if (!is_server_gone(error)) {
        finish(it, std::string(error ? error->message : "notification server error"));
        pump();
        return;
    }
    // Sent to a server that is gone: again at once when another owns the
    // name already, else once one does.
    if (!owner.empty() && owner != k.sent_to)
        pump();
    else
        waiting = true;
}

void Impl::expire() {
    const gint64 now = g_get_monotonic_time();
    while (!kept.empty() && kept.begin()->second.since + keep_us <= now)
        finish(kept.begin(), std::string(kNoServer));
}

void Impl::arm_expiry() {
    if (expiry || kept.empty()) return;
    const gint64 due = kept.begin()->second.since + keep_us;
    const gint64 wait_ms = std::max<gint64>(0, (due - g_get_monotonic_time() + 999) / 1000);
    expiry = g_timeout_source_new(static_cast<guint>(std::min<gint64>(wait_ms, G_MAXUINT)));
    g_source_set_callback(
        expiry,
        [](gpointer data) -> gboolean {
            auto* impl = static_cast<Impl*>(data);
            g_source_unref(impl->expiry);
            impl->expiry = nullptr;
            boundary_call({"notify", "notification expiry"}, [&] {
                impl->expire();
                // What expired may have held the ones behind it.
                impl->pump();
            });
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(expiry, context);
}

void Impl::owner_changed(const std::string& new_owner) {
    if (stopping) return;
    if (new_owner.empty()) waiting = true;
    if (new_owner == owner) return;
    // Another server knows nothing of the last one's notifications.
    forget_shown();
    owner = new_owner;
    if (owner.empty()) return;
    // Calls held by a server that lost the name go to the new one. A call
    // sent while no owner was known may have reached this one (the bus
    // starts a server for it), so it waits for its own answer.
    waiting = false;
    for (auto& [seq, k] : kept) {
        if (k.in_flight && !k.sent_to.empty() && k.sent_to != owner) {
            g_cancellable_cancel(k.cancel);
            settle(k);
        }
    }
    read_server_info();
    pump();
}

void Impl::read_server_info() {
    call_server(this, "GetServerInformation", G_VARIANT_TYPE("(ssss)"), closing,
                [this](GVariant* reply, GError*) {
                    if (!reply) return;
                    const gchar* name = nullptr;
                    g_variant_get(reply, "(&s&s&s&s)", &name, nullptr, nullptr, nullptr);
                    body_click_dismisses = body_click_only_dismisses(name ? name : "");
                });
}

void Impl::remember(std::uint32_t id, const std::string& identifier) {
    if (auto it = shown_by_identifier.find(identifier); it != shown_by_identifier.end())
        forget(shown_by_id.find(it->second->id));
    forget(shown_by_id.find(id));
    shown.push_back(Shown{id, identifier, false});
    shown_by_id[id] = std::prev(shown.end());
    shown_by_identifier[identifier] = std::prev(shown.end());
    while (shown.size() > kShownRemembered) forget(shown_by_id.find(shown.front().id));
}

void Impl::forget(std::unordered_map<std::uint32_t, std::list<Shown>::iterator>::iterator it) {
    if (it == shown_by_id.end()) return;
    auto entry = it->second;
    shown_by_id.erase(it);
    if (auto i = shown_by_identifier.find(entry->identifier);
        i != shown_by_identifier.end() && i->second == entry)
        shown_by_identifier.erase(i);
    shown.erase(entry);
}

void Impl::forget_shown() {
    shown_by_id.clear();
    shown_by_identifier.clear();
    shown.clear();
}

void Impl::signal(const std::string& sender, const std::string& name, GVariant* parameters) {
    if (stopping || owner.empty() || sender != owner) return;
    if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        std::uint32_t id = 0;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        auto it = shown_by_id.find(id);
        if (it == shown_by_id.end() || std::string(action) != "default") return;
        // The dismissal that follows is not a second click.
        it->second->clicked = true;
        const std::string identifier = it->second->identifier;
        clicked(identifier);
    } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        std::uint32_t id = 0;
        std::uint32_t reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        auto it = shown_by_id.find(id);
        if (it == shown_by_id.end()) return;
        const Shown seen = *it->second;
        forget(it);
        // Where a click on the notification only dismisses it, that click is
        // the user's click on it.
        if (body_click_dismisses && reason == kDismissedByUser && !seen.clicked) clicked(seen.identifier);
    }
}

GtkNotificationCenter::GtkNotificationCenter(std::string app_name, double keep_seconds)
    : m_impl(std::make_shared<Impl>()) {
    m_impl->app_name = std::move(app_name);
    m_impl->keep_us = static_cast<gint64>(keep_seconds * G_USEC_PER_SEC);
    m_impl->context = g_main_context_new();
    m_impl->loop = g_main_loop_new(m_impl->context, FALSE);

    // The bus's answers and signals arrive on the main context that was the
    // thread's default when the call or subscription was made: so all of it
    // is made, used and dropped on this thread alone.
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    Impl* impl = m_impl.get();
    auto thread = async::start_thread("pb-notify", 0, async::Detach::No, [impl, &m, &cv, &started] {
        g_main_context_push_thread_default(impl->context);
        impl->start();
        {
            std::lock_guard lock(m);
            started = true;
        }
        cv.notify_one();
        g_main_loop_run(impl->loop);
        impl->stop();
        // Sources left behind (jobs posted after the loop ended) are freed
        // with the context, without running.
        g_main_context_pop_thread_default(impl->context);
    });
    if (!thread.ok()) {
        diag::report("notify", "cannot start the notification thread", thread.error());
        return;
    }
    m_impl->thread = std::move(*thread);
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return started; });
}

GtkNotificationCenter::~GtkNotificationCenter() {
    uninstall(this);
    // Through the loop's own queue: a quit before the loop runs would be lost.
    GMainLoop* loop = m_impl->loop;
    m_impl->post([loop] { g_main_loop_quit(loop); });
    m_impl->thread.join();
    g_main_loop_unref(m_impl->loop);
    g_main_context_unref(m_impl->context);
}

void GtkNotificationCenter::request_authorization(unsigned, AuthorizationCompletion completion) {
    Impl* impl = m_impl.get();
    m_impl->post([impl, completion = std::move(completion)] {
        // The desktop asks nobody: the answer is whether a server is there.
        auto answer = [completion](bool reached) {
            if (!completion) return;
            if (reached)
                completion(true, std::nullopt);
            else
                completion(false, std::string(kNoServer));
        };
        if (!impl->bus) return answer(false);
        call_server(impl, "GetServerInformation", G_VARIANT_TYPE("(ssss)"), impl->closing,
                    [answer](GVariant* reply, GError*) { answer(reply != nullptr); });
    });
}

void GtkNotificationCenter::add(NotificationRequest request, AddCompletion completion) {
    Impl* impl = m_impl.get();
    m_impl->post([impl, request = std::move(request), completion = std::move(completion)]() mutable {
        impl->add(std::move(request), std::move(completion));
    });
}

void GtkNotificationCenter::set_delegate(NotificationCenterDelegate* delegate) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->delegate = delegate;
}

NotificationCenterDelegate* GtkNotificationCenter::delegate() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->delegate;
}

void GtkNotificationCenter::on_click(std::function<void(const std::string& identifier)> handler) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->on_click = std::move(handler);
}

}  // namespace pb::system::gtk
