#include "platform/shell/gtk/web_sandbox.hpp"

#include <glib.h>

#include <string_view>

namespace pb::shell::gtk {

namespace {

// The first line of what a program printed, without its end.
std::string first_line(const char* text) {
    std::string_view s = text ? text : "";
    s = s.substr(0, s.find('\n'));
    return std::string(s);
}

}  // namespace

std::optional<std::string> web_sandbox_unavailable() {
    for (const char* program : {"bwrap", "xdg-dbus-proxy"}) {
        gchar* found = g_find_program_in_path(program);
        const bool there = found != nullptr;
        g_free(found);
        if (!there) return std::string(program) + " is not installed";
    }
    // The namespaces of a web process: a user namespace unless the caller
    // may make the others without one (root), its own process ids, host
    // name, network and mounts.
    const char* argv[] = {"bwrap",
                          "--unshare-user-try",
                          "--unshare-pid",
                          "--unshare-uts",
                          "--unshare-net",
                          "--die-with-parent",
                          "--ro-bind",
                          "/",
                          "/",
                          "true",
                          nullptr};
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, &out, &err, &status, &error);
    std::optional<std::string> why;
    if (!ran) {
        why = std::string("bwrap does not run: ") + (error ? error->message : "unknown error");
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
        const std::string said = first_line(err);
        why = said.empty() ? "bwrap cannot make the web process's namespaces" : said;
    }
    g_clear_error(&error);
    g_free(out);
    g_free(err);
    return why;
}

}  // namespace pb::shell::gtk
