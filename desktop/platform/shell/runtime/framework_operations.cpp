// The framework's own operations, reached by "plugin.op" command keys once
// the access table lets the call through: event listeners, the opener with
// its URL scopes, notifications (the permission as the installed
// notification centre answers it), and the window queries with their answer
// shapes. A key that is granted but not offered here is answered as not
// found.

#include <optional>
#include <string>

#include "core/json/checked.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "platform/shell/runtime/runtime.hpp"
#include "platform/system/system_services.hpp"

namespace pb::shell {
namespace {

void write_monitor(json::Writer& w, const Monitor& m) {
    w.begin_object()
        .key("name")
        .string(m.name)
        .key("position")
        .begin_object()
        .key("x")
        .integer(m.position.x)
        .key("y")
        .integer(m.position.y)
        .end_object()
        .key("size")
        .begin_object()
        .key("width")
        .unsigned_integer(m.size.width)
        .key("height")
        .unsigned_integer(m.size.height)
        .end_object()
        .key("scaleFactor")
        .number(m.scale_factor)
        .end_object();
}

void write_size(json::Writer& w, const PhysicalSize& s) {
    w.begin_object()
        .key("width")
        .unsigned_integer(s.width)
        .key("height")
        .unsigned_integer(s.height)
        .end_object();
}

void write_position(json::Writer& w, const PhysicalPosition& p) {
    w.begin_object().key("x").integer(p.x).key("y").integer(p.y).end_object();
}

void write_flag(json::Writer& w, bool b) {
    w.boolean(b);
}

void write_optional_monitor(json::Writer& w, const std::optional<Monitor>& m) {
    if (m)
        write_monitor(w, *m);
    else
        w.null();
}

// Resolves with the written value, or rejects with the query's error.
template <class T, class Write>
void answer(InvokeResolver& resolver, const Result<T>& result, Write write) {
    if (!result.ok()) {
        resolver.reject(result.error());
        return;
    }
    json::Writer w;
    write(w, *result);
    resolver.resolve(std::move(w).take());
}

// Asks the installed notification centre (alert, sound and badge) and
// answers "granted" or "denied"; `as_flag` answers true or false instead.
// Without a centre nothing can be shown, which is a denial.
void answer_notification_permission(InvokeResolver resolver, bool as_flag) {
    auto answer = [resolver, as_flag](bool granted) mutable {
        if (as_flag)
            resolver.resolve(granted ? "true" : "false");
        else
            resolver.resolve(granted ? "\"granted\"" : "\"denied\"");
    };
    system::NotificationCenter* center = system::notification_center();
    if (!center) return answer(false);
    center->request_authorization(system::kAuthorizeAlert | system::kAuthorizeSound | system::kAuthorizeBadge,
                                  [answer](bool granted, const std::optional<std::string>& error) mutable {
                                      answer(granted && !error);
                                  });
}

void answer_status(InvokeResolver& resolver, const Status& st) {
    if (st.ok())
        resolver.resolve("null");
    else
        resolver.reject(st.error());
}

}  // namespace

void Runtime::framework_call(const IncomingCall& call, const std::vector<AccessEntry>& acl,
                             InvokeResolver& resolver) {
    const std::string& key = call.command;
    const auto* json_args = std::get_if<JsonArgs>(&call.body);
    auto doc = json::Document::parse(json_args ? json_args->json : std::string("{}"));
    auto arg = [&](const char* name) -> std::optional<json::Element> {
        if (!doc.ok()) return std::nullopt;
        return json::at_key(doc->root(), name);
    };
    auto arg_string = [&](const char* name) -> std::optional<std::string> {
        const auto v = arg(name);
        const auto text = v ? json::get<std::string_view>(*v) : std::nullopt;
        if (!text) return std::nullopt;
        return std::string(*text);
    };

    // A listen names its event; the id it gets is what the runtime sends
    // events to (a listen without a name gets an id and hears nothing).
    if (key == "event.listen") {
        resolver.resolve(std::to_string(add_listener(call.webview_label, arg_string("event").value_or(""))));
        return;
    }
    if (key == "event.unlisten") {
        auto event = arg_string("event");
        const auto id_arg = arg("eventId");
        if (const auto id = id_arg ? json::get<std::int64_t>(*id_arg) : std::nullopt; event && id)
            remove_listener(call.webview_label, *event, *id);
        resolver.resolve("null");
        return;
    }
    if (key == "opener.open_url") {
        auto url = arg_string("url");
        if (!url) {
            resolver.reject(
                "invalid args `url` for command `open_url`: command open_url missing required key url");
            return;
        }
        // Only a URL that one of the granting entries' scopes allows is opened.
        bool allowed = false;
        auto parsed = parse_url(*url);
        for (const auto& e : acl)
            if (e.scope)
                if (const UrlScope* s = m_core->context().access.scope(*e.scope))
                    allowed = allowed || (parsed.ok() && s->allows(parsed->serialized));
        if (!allowed) {
            resolver.reject("Not allowed to open url " + *url);
            return;
        }
        answer_status(resolver, m_core->opener().open_url(parsed->serialized));
        return;
    }
    if (key == "notification.is_permission_granted") {
        answer_notification_permission(resolver, true);
        return;
    }
    if (key == "notification.request_permission" || key == "notification.permission_state" ||
        key == "notification.check_permissions") {
        answer_notification_permission(resolver, false);
        return;
    }
    if (key == "notification.notify" || key == "notification.show") {
        // The page's tag names the notification; without one it is new.
        m_host.post_notification(
            NotificationRequest{arg_string("tag").value_or(arg_string("id").value_or("")),
                                arg_string("title").value_or(""), arg_string("body").value_or("")});
        resolver.resolve("null");
        return;
    }

    if (key == "window.list") {
        json::Writer w;
        w.begin_array();
        for (const auto& win : m_core->windows()) w.string(win->label());
        w.end_array();
        resolver.resolve(std::move(w).take());
        return;
    }
    if (key.rfind("window.", 0) == 0) {
        auto window = m_core->window(call.window_label);
        if (!window) {
            resolver.reject("window not found");
            return;
        }
        window_call(key, *window, resolver);
        return;
    }
    // Granted, but not one of the operations offered.
    resolver.reject(not_found_text(key));
}

void Runtime::window_call(const std::string& key, Window& window, InvokeResolver& resolver) {
    if (key == "window.start_dragging") {
        answer_status(resolver, window.start_dragging());
    } else if (key == "window.inner_size") {
        answer(resolver, window.inner_size(), write_size);
    } else if (key == "window.outer_size") {
        answer(resolver, window.outer_size(), write_size);
    } else if (key == "window.inner_position") {
        answer(resolver, window.inner_position(), write_position);
    } else if (key == "window.outer_position") {
        answer(resolver, window.outer_position(), write_position);
    } else if (key == "window.scale_factor") {
        answer(resolver, window.scale_factor(), [](json::Writer& w, double d) { w.number(d); });
    } else if (key == "window.is_visible") {
        answer(resolver, window.is_visible(), write_flag);
    } else if (key == "window.is_minimized") {
        answer(resolver, window.is_minimized(), write_flag);
    } else if (key == "window.is_focused") {
        answer(resolver, window.is_focused(), write_flag);
    } else if (key == "window.title") {
        answer(resolver, window.title(), [](json::Writer& w, const std::string& s) { w.string(s); });
    } else if (key == "window.current_monitor") {
        answer(resolver, window.current_monitor(), write_optional_monitor);
    } else if (key == "window.primary_monitor") {
        answer(resolver, window.primary_monitor(), write_optional_monitor);
    } else if (key == "window.available_monitors") {
        answer(resolver, window.available_monitors(), [](json::Writer& w, const std::vector<Monitor>& ms) {
            w.begin_array();
            for (const auto& m : ms) write_monitor(w, m);
            w.end_array();
        });
    } else if (key == "window.cursor_position") {
        answer(resolver, window.cursor_position(), [](json::Writer& w, const CursorPosition& c) {
            w.begin_object().key("x").number(c.x).key("y").number(c.y).end_object();
        });
    } else {
        resolver.reject(not_found_text(key));
    }
}

}  // namespace pb::shell
