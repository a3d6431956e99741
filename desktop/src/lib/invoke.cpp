/*
 * Looks a page call up by name in a constant table and runs the row's body, which decodes the
 * arguments, checks its preconditions and hands over to the bridge function. The row's mode
 * decides where this happens: Sync bodies run on the calling thread before invoke_handler returns,
 * while the others take the whole request with them into a task. Either way the body's single
 * Answer reaches the page through the request's resolver, as a value or as an error text.
 */
#include "src/lib/invoke.hpp"

#include <array>
#include <string>
#include <string_view>

#include "core/async.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/invoke_args.hpp"
#include "src/widget_snapshot/widget_snapshot.hpp"

namespace pb {
namespace {

using bridge::Answer;
using bridge::CallArgs;

// Async commands run as tasks; Store ones as tasks on the widget store's
// queue, so that a call waiting for the one before it holds no thread.
enum class Mode { Sync, Async, Store };

// What a body sees of its call: the injected values' sources and the
// arguments, decoded on demand in the order of its row.
struct Call {
    shell::AppHandle app;
    // Used for the window lookup; the webview label below only appears in the error text.
    std::string window_label;
    std::string webview_label;
    CallArgs args;
};

using Body = Answer (*)(Call&);

// The body is a plain function pointer, so a row's lambda can capture nothing and must get
// everything from Call. The table's size is written out by hand: with a row too few, the last
// entry would have an empty name and a null body, which a call with an empty name would match.
struct Command {
    std::string_view name;
    Mode mode;
    Body body;
};

// Injected values fail only outside the program's own set-up.
Result<std::shared_ptr<shell::Window>> inject_window(const Call& c) {
    auto w = c.app.window(c.window_label);
    if (!w) return Err{"the calling webview `" + c.webview_label + "` has no window"};
    // The shared pointer keeps the window object alive while the body uses it.
    return w;
}

Result<std::shared_ptr<MacNotchState>> inject_state(const Call& c) {
    auto s = c.app.try_state<MacNotchState>();
    if (!s) return Err{"MacNotchState is not managed"};
    return s;
}

Status main_window_only(const shell::Window& w) {
    if (!shell::is_main_label(w.label())) return Err{std::string(bridge::kMainWindowOnly)};
    return {};
}

Answer live_activity_with_payload(Call& c) {
    // The payload's value is dropped but its presence is still required: without the key the call
    // fails with the argument error, while a payload of null gets as far as the refusal.
    PB_TRY(c.args.any("payload"));
    return bridge::live_activity_refuse();
}

// One row per command; names are matched byte for byte.
constexpr std::array<Command, 25> kCommands{{
    {"get_app_zoom", Mode::Sync, [](Call& c) { return bridge::get_app_zoom(c.app); }},
    {"set_app_zoom", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(double zoom, c.args.number("zoom"));
         return bridge::set_app_zoom(c.app, zoom);
     }},
    {"unify_app_zoom", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(double css, c.args.number("cssZoom"));
         return bridge::unify_app_zoom(c.app, css);
     }},
    {"open_url_drain", Mode::Sync, [](Call&) { return bridge::open_url_drain(); }},
    {"desktop_widget_open_note", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(auto id, c.args.string("noteId"));
         return bridge::desktop_widget_open_note(c.app, id);
     }},
    {"desktop_widget_set_enabled", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(bool enabled, c.args.boolean("enabled"));
         return bridge::desktop_widget_set_enabled(c.app, enabled);
     }},
    {"request_push_permission", Mode::Sync, [](Call&) { return bridge::request_push_permission(); }},
    {"live_activity_start", Mode::Async, &live_activity_with_payload},
    {"live_activity_update", Mode::Async, &live_activity_with_payload},
    {"live_activity_end", Mode::Async, &live_activity_with_payload},
    {"live_activity_reconcile", Mode::Async, &live_activity_with_payload},
    {"live_activity_recover", Mode::Async, [](Call&) { return bridge::live_activity_refuse(); }},
    {"live_activity_drain_events", Mode::Sync, [](Call&) { return bridge::live_activity_drain_events(); }},
    {"mac_notch_capability", Mode::Sync,
     [](Call& c) -> Answer {
         // This row takes no arguments, so the window rule follows the lookup directly.
         PB_TRY_ASSIGN(auto w, inject_window(c));
         PB_TRY(main_window_only(*w));
         return bridge::mac_notch_capability(*w);
     }},
    {"mac_notch_begin_session", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(auto w, inject_window(c));
         PB_TRY_ASSIGN(auto state, inject_state(c));
         PB_TRY_ASSIGN(auto nonce, c.args.string("sessionNonce"));
         // The window rule comes after decoding, so the order of these lines decides which error
         // is seen: another window that omits sessionNonce gets the argument error, and
         // kMainWindowOnly only once its arguments decode.
         PB_TRY(main_window_only(*w));
         return bridge::mac_notch_begin_session(*w, *state, nonce);
     }},
    {"mac_notch_set_snapshot", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(auto w, inject_window(c));
         PB_TRY_ASSIGN(auto state, inject_state(c));
         // Read strictly as a typed record, so a malformed snapshot is refused before the bridge
         // function sees it.
         PB_TRY_ASSIGN(auto snapshot, c.args.value<mac_notch::Snapshot>("snapshot"));
         PB_TRY(main_window_only(*w));
         return bridge::mac_notch_set_snapshot(*w, *state, snapshot);
     }},
    {"mac_notch_clear", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(auto w, inject_window(c));
         PB_TRY_ASSIGN(auto state, inject_state(c));
         PB_TRY_ASSIGN(auto nonce, c.args.string("sessionNonce"));
         PB_TRY(main_window_only(*w));
         return bridge::mac_notch_clear(*w, *state, nonce);
     }},
    {"mac_notch_set_appearance", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(auto w, inject_window(c));
         PB_TRY_ASSIGN(auto appearance, c.args.value<mac_notch::Appearance>("appearance"));
         PB_TRY(main_window_only(*w));
         return bridge::mac_notch_set_appearance(*w, appearance);
     }},
    {"mac_notch_set_attention", Mode::Sync,
     [](Call& c) -> Answer {
         PB_TRY_ASSIGN(auto w, inject_window(c));
         PB_TRY_ASSIGN(auto attention, c.args.value<mac_notch::Attention>("attention"));
         PB_TRY(main_window_only(*w));
         return bridge::mac_notch_set_attention(*w, attention);
     }},
    {"desktop_notify", Mode::Sync,
     [](Call& c) -> Answer {
         // Decoded in turn, with the first failure ending the call: if title and body are both
         // missing, the error names title.
         PB_TRY_ASSIGN(auto title, c.args.string("title"));
         PB_TRY_ASSIGN(auto body, c.args.string("body"));
         PB_TRY_ASSIGN(auto tag, c.args.optional_string("tag"));
         return bridge::desktop_notify(title, body, tag);
     }},
    {"desktop_notify_permission", Mode::Async, [](Call&) { return bridge::desktop_notify_permission(); }},
    {"desktop_location", Mode::Async, [](Call&) { return bridge::desktop_location(); }},
    {"widget_capability", Mode::Sync, [](Call&) { return bridge::widget_capability(); }},
    {"widget_set_snapshot", Mode::Store,
     [](Call& c) -> Answer {
         // Any JSON value passes here, null included; it travels on as compact text.
         PB_TRY_ASSIGN(auto snapshot, c.args.any("snapshot"));
         return bridge::widget_set_snapshot(snapshot);
     }},
    {"widget_clear_snapshot", Mode::Store, [](Call&) { return bridge::widget_clear_snapshot(); }},
}};

// Settles the call once, moving the text out of the result.
void answer(shell::InvokeResolver& resolver, Answer result) {
    if (result.ok())
        resolver.resolve(std::move(result).value());
    else
        resolver.reject(std::move(result).error());
}

}  // namespace

// On true for a non-Sync command the request has been moved from, so the caller must not use it
// afterwards. On false it is untouched.
bool invoke_handler(shell::AppHandle& app, shell::InvokeRequest& request) {
    const Command* command = nullptr;
    for (const auto& row : kCommands)
        if (row.name == request.command) {
            command = &row;
            break;
        }
    // An unknown name is left unanswered; the caller learns of it through the return value.
    if (!command) return false;

    if (command->mode == Mode::Sync) {
        // The arguments are parsed here, but a parse error shows only when the body asks for a
        // member.
        Call c{app, request.window_label, request.webview_label, CallArgs(request.command, request.body)};
        answer(request.resolver, command->body(c));
        return true;
    }
    // The whole call moves into a detached task; nothing waits for it.
    // The runtime only logs a task that throws, so the task settles its call
    // as the IPC layer settles a synchronous one.
    auto task = [app, request = std::move(request), body = command->body]() mutable {
        request.resolver.settle_by([&] {
            Call c{app, std::move(request.window_label), std::move(request.webview_label),
                   CallArgs(request.command, request.body)};
            // The resolver, command and body were not moved into the Call, so the request can
            // still answer.
            answer(request.resolver, body(c));
        });
    };
    // Both Store commands go through the same queue, so a set and a clear do not overtake each
    // other.
    if (command->mode == Mode::Store)
        widget_snapshot::post_widget_store_call(std::move(task));
    else
        async::Runtime::shared().spawn(std::move(task));
    return true;
}

}  // namespace pb
