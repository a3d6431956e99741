/*
 * Fills one GeneratedContext from compiled-in constants: first what the shell reads, then the
 * package information and the packaging settings. Steps that can fail return a Result, which
 * fatal_unless unwraps or turns into an exception, so a caller gets a whole context or none. The
 * frontend URL comes first because the main window's page is resolved against it.
 */
#include "config/app_context.hpp"

#include <stdexcept>

#include "config/access_table.hpp"
#include "config/app_origins.hpp"
#include "config/product_icon.hpp"

namespace pb::config {
namespace {

// Takes the Result by value so that its value can be moved out; `what` leads the exception text,
// as in "main page: <error>".
template <class T>
T fatal_unless(Result<T> r, const char* what) {
    if (!r.ok()) throw std::logic_error(std::string(what) + ": " + r.error());
    return std::move(r).value();
}

}  // namespace

Result<shell::ParsedUrl> resolve_page(const shell::ParsedUrl& frontend, std::string_view page) {
    // Only this exact text is the location itself; "/index.html" would go on to resolve_url.
    if (page == kMainPagePath) return frontend;
    return shell::resolve_url(frontend, page);
}

GeneratedContext generate_app_context() {
    GeneratedContext out;
    shell::AppContext& app = out.app;
    app.product_name = std::string(kProductName);
    app.version = std::string(kVersion);
    app.identifier = std::string(kBundleIdentifier);
    app.frontend_url = fatal_unless(shell::parse_url(std::string(kWebOrigin) + "/"), "frontend location");

    shell::WindowConfig main;
    shell::WindowOptions& o = main.options;
    o.label = "main";
    o.title = std::string(kProductName);
    o.url = fatal_unless(resolve_page(app.frontend_url, kMainPagePath), "main page").serialized;
    o.inner_size = shell::LogicalSize{1280, 820};
    o.min_inner_size = shell::LogicalSize{480, 400};
    o.visible = true;
    o.focused = true;
    o.focusable = true;
    o.resizable = o.maximizable = o.minimizable = o.closable = true;
    o.decorations = true;
    o.shadow = true;
    o.transparent = true;
    o.always_on_top = o.always_below = o.visible_on_all_workspaces = false;
    o.drag_drop = false;
    o.zoom_hotkeys = false;
    o.incognito = false;
    o.accept_first_mouse = false;
    // This stores a copy, so later changes through `main` or `o` would not reach the context.
    app.windows.push_back(main);

    app.access = fatal_unless(build_access_table(kWebOrigin, kAssetScheme), "access table");
    app.updater.endpoints = {std::string(kUpdaterEndpoint)};
    app.updater.pubkey = std::string(kUpdaterPubkey);
    app.updater.windows_install_mode = "passive";
    // The product's icon at 32 x 32, as drawn from its artwork.
    app.default_window_icon = product_icon(32);

    out.package.name = std::string(kProductName);
    // The parsed form, for ordering releases; app.version keeps the same constant as text.
    out.package.version = fatal_unless(SemVer::parse(kVersion), "package version");
    out.package.description = std::string(kDescription);
    out.package.package_name = std::string(kPackageName);

    out.packaging.icons = {"icons/icon.icns", "icons/32x32.png", "icons/128x128.png"};
    out.packaging.minimum_system_version = "10.13";
    out.packaging.dmg_window_size = {660, 400};
    out.packaging.dmg_app_position = {180, 170};
    out.packaging.dmg_applications_link_position = {480, 170};
    return out;
}

}  // namespace pb::config
