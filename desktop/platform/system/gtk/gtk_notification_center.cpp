#include "platform/system/gtk/gtk_notification_center.hpp"

#include <libnotify/notify.h>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "core/async.hpp"
#include "core/boundary.hpp"
#include "core/diagnostics.hpp"
#include "platform/system/system_services.hpp"

namespace pb::system::gtk {

namespace {

// The bus's way of saying that nobody owns (or can be started for) the name.
bool is_no_server(const GError* error) {
    if (!error || !g_dbus_error_is_remote_error(error)) return false;
    gchar* name = g_dbus_error_get_remote_error(error);
    const std::string remote = name ? name : "";
    g_free(name);
    return remote == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           remote == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

std::string error_text(const GError* error) {
    if (is_no_server(error)) return kNoServer;
    return error ? error->message : "notification server error";
}

}  // namespace

// Everything but the mutex-guarded fields lives on the centre's thread.
struct GtkNotificationCenter::Impl {
    std::string app_name;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    async::NamedThread thread;

    mutable std::mutex mutex;
    NotificationCenterDelegate* delegate = nullptr;
    std::function<void(const std::string&)> on_click;

    // Centre thread only: the notifications shown and not yet closed, by
    // identifier, each holding a reference.
    std::map<std::string, NotifyNotification*> shown;
    // Whether the server's answer to a click on a notification is only its
    // dismissal (asked once a notification is shown).
    bool body_click_dismisses = false;
    bool server_known = false;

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

    void forget(NotifyNotification* n) {
        for (auto it = shown.begin(); it != shown.end(); ++it) {
            if (it->second == n) {
                g_object_unref(n);
                shown.erase(it);
                return;
            }
        }
    }

    std::optional<std::string> show(const NotificationRequest& request);
};

namespace {

struct ActionData {
    GtkNotificationCenter::Impl* impl;
    std::string identifier;
};

void on_default_action(NotifyNotification* n, char*, gpointer data) {
    boundary_call({"notify", "notification click"}, [&] {
        auto* d = static_cast<ActionData*>(data);
        // The dismissal that follows is not a second click.
        g_object_set_data(G_OBJECT(n), "pb-clicked", GINT_TO_POINTER(1));
        d->impl->clicked(d->identifier);
    });
}

// The notification's reason for closing when the user dismissed it.
constexpr gint kDismissedByUser = 2;

void on_closed(NotifyNotification* n, gpointer data) {
    boundary_call({"notify", "notification closed"}, [&] {
        auto* impl = static_cast<GtkNotificationCenter::Impl*>(data);
        // Where a click on the notification only dismisses it, that click is
        // the user's click on it.
        if (impl->body_click_dismisses && notify_notification_get_closed_reason(n) == kDismissedByUser &&
            !g_object_get_data(G_OBJECT(n), "pb-clicked"))
            if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(n), "pb-identifier")))
                impl->clicked(id);
        impl->forget(n);
    });
}

// Servers that show every action as a button and take a click on the
// notification itself as its dismissal, without invoking an action.
bool body_click_only_dismisses(const std::string& server) {
    return server == "Xfce Notify Daemon";
}

}  // namespace

std::optional<std::string> GtkNotificationCenter::Impl::show(const NotificationRequest& request) {
    NotifyNotification* n = nullptr;
    const bool fresh = !shown.contains(request.identifier);
    if (fresh) {
        n = notify_notification_new(request.title.c_str(), request.body.c_str(), nullptr);
        g_signal_connect(n, "closed", G_CALLBACK(on_closed), this);
    } else {
        // The same identifier replaces what is shown: libnotify reuses the
        // server's id for an updated notification.
        n = shown.at(request.identifier);
        notify_notification_update(n, request.title.c_str(), request.body.c_str(), nullptr);
    }
    notify_notification_set_app_name(n, app_name.c_str());
    notify_notification_set_hint_string(n, kIdentifierHint, request.identifier.c_str());
    if (request.default_sound) notify_notification_set_hint_string(n, "sound-name", "message-new-instant");
    g_object_set_data_full(G_OBJECT(n), "pb-identifier", g_strdup(request.identifier.c_str()), g_free);
    notify_notification_clear_actions(n);
    // The default action is what a click on the notification invokes; a
    // server that shows actions only as buttons shows it as one, with the
    // product's name.
    notify_notification_add_action(n, "default", app_name.c_str(), on_default_action,
                                   new ActionData{this, request.identifier},
                                   [](gpointer data) { delete static_cast<ActionData*>(data); });

    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
        std::string text = error_text(error);
        g_clear_error(&error);
        if (fresh) g_object_unref(n);
        return text;
    }
    if (fresh) shown.emplace(request.identifier, n);
    if (!server_known) {
        char* name = nullptr;
        if (notify_get_server_info(&name, nullptr, nullptr, nullptr)) {
            server_known = true;
            body_click_dismisses = body_click_only_dismisses(name ? name : "");
        }
        g_free(name);
    }
    return std::nullopt;
}

GtkNotificationCenter::GtkNotificationCenter(std::string app_name) : m_impl(std::make_shared<Impl>()) {
    m_impl->app_name = std::move(app_name);
    m_impl->context = g_main_context_new();
    m_impl->loop = g_main_loop_new(m_impl->context, FALSE);

    // libnotify keeps one bus proxy per process, whose signals arrive on the
    // main context that was the thread's default when it was made: so it is
    // made, used and dropped on this thread alone.
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    Impl* impl = m_impl.get();
    auto thread = async::start_thread("pb-notify", 0, async::Detach::No, [impl, &m, &cv, &started] {
        g_main_context_push_thread_default(impl->context);
        notify_init(impl->app_name.c_str());
        {
            std::lock_guard lock(m);
            started = true;
        }
        cv.notify_one();
        g_main_loop_run(impl->loop);
        for (auto& [id, n] : impl->shown) {
            g_signal_handlers_disconnect_by_data(n, impl);
            g_object_unref(n);
        }
        impl->shown.clear();
        notify_uninit();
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
    m_impl->post([completion = std::move(completion)] {
        // The desktop asks nobody: the answer is whether a server is there.
        char* name = nullptr;
        const bool reached = notify_get_server_info(&name, nullptr, nullptr, nullptr);
        g_free(name);
        if (completion) {
            if (reached)
                completion(true, std::nullopt);
            else
                completion(false, std::string(kNoServer));
        }
    });
}

void GtkNotificationCenter::add(NotificationRequest request, AddCompletion completion) {
    Impl* impl = m_impl.get();
    m_impl->post([impl, request = std::move(request), completion = std::move(completion)] {
        auto error = impl->show(request);
        if (completion) completion(std::move(error));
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
