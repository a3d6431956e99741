// The navigation guard: allow the shell's internal schemes, its local hosts
// and the product's web host over https (except paths under "/p/"); hand
// every other http(s) link to the default browser and refuse the rest.

#include "src/lib/navigation_guard.hpp"

#include "config/app_origins.hpp"
#include "core/diagnostics.hpp"

namespace pb {

shell::Plugin navigation_guard_plugin() {
    shell::Plugin p;
    p.name = "pb-navigation-guard";
    p.on_navigation = &guard_main_navigation;
    return p;
}

bool guard_main_navigation(shell::AppHandle& app, shell::Window&, const shell::ParsedUrl& url) {
    const std::string& s = url.scheme;
    if (s == "ipc" || s == "blob" || s == "data" || s == "about" || s == config::kAssetScheme) return true;
    const bool web = s == "http" || s == "https";
    if (web && url.host) {
        const std::string& host = *url.host;
        if (host == "ipc.localhost" || host == config::kLocalAssetHost) return true;
        if (host == config::kWebHost && s == "https" && url.path.compare(0, 3, "/p/") != 0) return true;
    }
    if (!web) return false;
    Status opened = app.opener().open_url(url.serialized);
    if (!opened.ok()) diag::report("navigation", "바깥 링크를 열지 못했습니다", opened.error());
    return false;
}

}  // namespace pb
