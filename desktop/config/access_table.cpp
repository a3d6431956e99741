/*
 * Builds the table that says which window, showing which origin, may call which command. The
 * program's own commands are grouped under named permissions, and grants() hands those permissions
 * and framework operations to the main and widget windows, separately for local content and for
 * the web origin. build_access_table flattens this into entries keyed by command name, so one
 * command can carry several entries. A command that no grant reaches gets no entry. Permission
 * identifiers link the two lists by exact text, so a rename has to be made in both.
 */
#include "config/access_table.hpp"

namespace pb::config {
namespace {

// Puts the module and a dot before each name, so "app" with "name" gives "app.name", the form in
// which grants and table keys spell framework operations.
std::vector<std::string> with_prefix(std::string_view module, std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(std::string(module) + "." + n);
    return out;
}

// `from` must not be the vector `to`: insert may not read its range from the vector it is growing.
void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// The framework's standard permissions of each module granted to main-local.
std::vector<std::string> main_local_framework_operations() {
    std::vector<std::string> ops;
    append(ops, with_prefix("app", {"name", "version", "identifier", "bundle_type", "framework_version",
                                    "supports_multiple_windows", "register_listener", "remove_listener"}));
    append(ops, with_prefix("event", {"emit", "emit_to", "listen", "unlisten"}));
    append(ops, with_prefix("image", {"new", "from_bytes", "from_path", "rgba", "size"}));
    append(ops, with_prefix("menu", {"new",
                                     "create_default",
                                     "append",
                                     "prepend",
                                     "insert",
                                     "remove",
                                     "remove_at",
                                     "get",
                                     "items",
                                     "text",
                                     "set_text",
                                     "is_enabled",
                                     "set_enabled",
                                     "is_checked",
                                     "set_checked",
                                     "set_accelerator",
                                     "set_icon",
                                     "popup",
                                     "set_as_app_menu",
                                     "set_as_window_menu",
                                     "set_as_help_menu",
                                     "set_as_windows_menu"}));
    append(ops, with_prefix("notification",
                            {"show", "notify", "batch", "cancel", "get_pending", "get_active",
                             "remove_active", "permission_state", "check_permissions", "request_permission",
                             "is_permission_granted", "create_channel", "delete_channel", "list_channels",
                             "register_action_types", "register_listener"}));
    append(ops, with_prefix("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                                     "resolve", "resolve_directory"}));
    append(ops, with_prefix("resource", {"close"}));
    append(ops, with_prefix("tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
                                     "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                                     "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}));
    append(ops, with_prefix("webview", {"list", "position", "size", "toggle_devtools"}));
    // start_dragging is not among these, so neither grant of the main window holds it; grants()
    // gives it to the widget window alone.
    append(ops, with_prefix("window", {"list",
                                       "inner_position",
                                       "outer_position",
                                       "inner_size",
                                       "outer_size",
                                       "scale_factor",
                                       "is_always_on_top",
                                       "is_closable",
                                       "is_decorated",
                                       "is_enabled",
                                       "is_focused",
                                       "is_fullscreen",
                                       "is_maximizable",
                                       "is_maximized",
                                       "is_minimizable",
                                       "is_minimized",
                                       "is_resizable",
                                       "is_visible",
                                       "title",
                                       "theme",
                                       "current_monitor",
                                       "primary_monitor",
                                       "available_monitors",
                                       "monitor_from_point",
                                       "cursor_position",
                                       "activity_name",
                                       "scene_identifier",
                                       "toggle_maximize"}));
    return ops;
}

}  // namespace

const std::vector<Permission>& permissions() {
    // Made once, on the first call, and never freed, so the reference stays valid for callers
    // still running while the process ends. A new command needs a place in one of these
    // permissions, and that permission in a grant, before build_access_table enters it.
    static const auto* table = new std::vector<Permission>{
        {"allow-desktop-widget", {"desktop_widget_open_note", "desktop_widget_set_enabled"}},
        {"allow-display-zoom", {"get_app_zoom", "set_app_zoom", "unify_app_zoom"}},
        {"allow-mac-notch-summary",
         {"mac_notch_capability", "mac_notch_begin_session", "mac_notch_set_snapshot", "mac_notch_clear",
          "mac_notch_set_appearance", "mac_notch_set_attention"}},
        {"allow-native-app-commands",
         {"request_push_permission", "desktop_location", "desktop_notify", "desktop_notify_permission",
          "live_activity_start", "live_activity_update", "live_activity_end", "live_activity_reconcile",
          "live_activity_recover", "live_activity_drain_events", "open_url_drain", "widget_set_snapshot",
          "widget_clear_snapshot", "widget_capability"}},
    };
    return *table;
}

// Flattens the permissions in table order, currently 2 + 3 + 6 + 14 = 25 names. Duplicates are not
// removed, so a command put under two permissions would be listed twice.
std::vector<std::string> own_commands() {
    std::vector<std::string> out;
    for (const auto& p : permissions()) append(out, p.commands);
    return out;
}

std::vector<Grant> grants(std::string_view web_origin) {
    // The origin is expected without a trailing slash: one is added here, and again where
    // build_access_table parses the origin.
    const std::string pattern = std::string(web_origin) + "/*";
    Grant main_local;
    main_local.name = "main-local";
    main_local.window = "main";
    main_local.local = true;
    main_local.own_permissions = {"allow-native-app-commands", "allow-display-zoom",
                                  "allow-mac-notch-summary"};
    main_local.framework_operations = main_local_framework_operations();
    main_local.scoped_operations = {"opener.open_url"};
    // Only opener.open_url is entered under this scope. Its patterns stay text: build_access_table
    // parses url_patterns but copies the scope as it is.
    main_local.scope.allow = {pattern, "https://*", "mailto:*"};

    Grant main_remote;
    main_remote.name = "main-remote";
    main_remote.window = "main";
    main_remote.url_patterns = {pattern};
    main_remote.own_permissions = {"allow-display-zoom", "allow-mac-notch-summary"};
    // The remote page may listen but not emit: event.emit and event.emit_to are granted to local
    // content only.
    main_remote.framework_operations = {"event.listen", "event.unlisten"};

    Grant widget_remote;
    widget_remote.name = "widget-remote";
    widget_remote.window = "widget";
    widget_remote.url_patterns = {pattern};
    widget_remote.own_permissions = {"allow-desktop-widget"};
    widget_remote.framework_operations = {"window.start_dragging"};
    return {main_local, main_remote, widget_remote};
}

Result<shell::AccessTable> build_access_table(std::string_view web_origin, std::string_view asset_scheme) {
    shell::AccessTable table;
    // An origin that does not parse ends the call with the error, as does a bad URL pattern
    // further down, so no caller gets a partly filled table.
    PB_TRY_ASSIGN(auto frontend, shell::parse_url(std::string(web_origin) + "/"));
    table.local.asset_scheme = std::string(asset_scheme);
    table.local.frontend_scheme = frontend.scheme;
    table.local.frontend_host = frontend.host.value_or("");
    table.local.frontend_port = frontend.port;

    std::size_t next_scope = 1;
    for (const auto& grant : grants(web_origin)) {
        // The places where the grant holds: a local entry if it is marked local, then one for each
        // URL pattern. The three present grants yield one each; a grant with neither would enter
        // nothing.
        std::vector<shell::AccessEntry> origins;
        if (grant.local) {
            shell::AccessEntry e;
            e.origin = shell::AccessEntry::Origin::Local;
            e.windows = {grant.window};
            origins.push_back(e);
        }
        for (const auto& text : grant.url_patterns) {
            PB_TRY_ASSIGN(auto pattern, shell::UrlPattern::parse(text));
            shell::AccessEntry e;
            e.origin = shell::AccessEntry::Origin::Remote;
            e.pattern = std::move(pattern);
            e.windows = {grant.window};
            origins.push_back(e);
        }
        // Adds the grant's origins under one command. Entries accumulate across grants:
        // get_app_zoom ends with two, a local one from main-local and a remote one from
        // main-remote, while desktop_widget_open_note has one, for the widget window.
        auto enter = [&](const std::string& key, std::optional<std::size_t> scope) {
            // Each pass works on a copy, because the same origins are entered again for the
            // grant's next command and the copy is moved away below.
            for (auto e : origins) {
                e.scope = scope;
                table.commands[key].push_back(std::move(e));
            }
        };
        // An identifier missing from permissions() matches nothing and is passed over without an
        // error, so a misspelt one leaves its commands without entries from this grant.
        for (const auto& id : grant.own_permissions)
            for (const auto& p : permissions())
                if (p.identifier == id)
                    for (const auto& c : p.commands) enter(c, std::nullopt);
        for (const auto& op : grant.framework_operations) enter(op, std::nullopt);
        if (!grant.scoped_operations.empty()) {
            // Ids start at 1 and are used up only by grants with scoped operations, so main-local
            // gets 1 and the others none. The scoped operations of one grant share its id.
            const std::size_t id = next_scope++;
            table.scopes[id] = grant.scope;
            for (const auto& op : grant.scoped_operations) enter(op, id);
        }
    }
    return table;
}

}  // namespace pb::config
