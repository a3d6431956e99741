/*
 * Checks that a text parses as a URL and passes its serialised form to a launcher, by default
 * GIO's call for the desktop's handler.
 */
#include "platform/shell/gtk/gtk_opener.hpp"

#include <gio/gio.h>

#include "platform/shell/url/url.hpp"

namespace pb::shell::gtk {

UriLauncher default_uri_launcher() {
    return [](const std::string& uri) -> Status {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
        // The message is copied before g_clear_error frees it.
        std::string text = error ? error->message : "cannot open " + uri;
        g_clear_error(&error);
        return Err{std::move(text)};
    };
}

GtkOpener::GtkOpener(UriLauncher launcher) : m_launcher(std::move(launcher)) {}

Status GtkOpener::open_url(const std::string& url) {
    auto parsed = parse_url(url);
    if (!parsed.ok()) return Err{"invalid url `" + url + "`: " + parsed.error()};
    // An empty std::function would throw when called.
    if (!m_launcher) return Err{"no URL launcher"};
    return m_launcher(parsed->serialized);
}

}  // namespace pb::shell::gtk
