#include "config/app_context.hpp"

#include <charconv>
#include <stdexcept>

#include "config/access_table.hpp"
#include "config/app_origins.hpp"

namespace pb::config {
namespace {

Result<std::uint64_t> parse_number(std::string_view s) {
    if (s.empty() || (s.size() > 1 && s[0] == '0')) return Err{"invalid version number: " + std::string(s)};
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return Err{"invalid version number: " + std::string(s)};
    return v;
}

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

template <class T>
T fatal_unless(Result<T> r, const char* what) {
    if (!r.ok()) throw std::logic_error(std::string(what) + ": " + r.error());
    return std::move(r).value();
}

// The 32 x 32 default window icon: opaque RGBA pixels.
shell::RgbaImage default_icon() {
    shell::RgbaImage img;
    img.width = 32;
    img.height = 32;
    img.rgba.reserve(4096);
    for (int i = 0; i < 32 * 32; ++i) {
        img.rgba.push_back(0x3b);
        img.rgba.push_back(0x5b);
        img.rgba.push_back(0xdb);
        img.rgba.push_back(0xff);
    }
    return img;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
    SemVer v;
    std::string_view rest = text;
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        v.build = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
        if (v.build.empty()) return Err{"empty build metadata"};
    }
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(rest.substr(dash + 1));
        rest = rest.substr(0, dash);
        if (v.pre.empty()) return Err{"empty pre-release"};
    }
    const auto d1 = rest.find('.');
    const auto d2 = d1 == std::string_view::npos ? d1 : rest.find('.', d1 + 1);
    if (d1 == std::string_view::npos || d2 == std::string_view::npos)
        return Err{"expected major.minor.patch"};
    PB_TRY_ASSIGN(v.major, parse_number(rest.substr(0, d1)));
    PB_TRY_ASSIGN(v.minor, parse_number(rest.substr(d1 + 1, d2 - d1 - 1)));
    PB_TRY_ASSIGN(v.patch, parse_number(rest.substr(d2 + 1)));
    return v;
}

std::strong_ordering SemVer::operator<=>(const SemVer& o) const {
    if (auto c = major <=> o.major; c != 0) return c;
    if (auto c = minor <=> o.minor; c != 0) return c;
    if (auto c = patch <=> o.patch; c != 0) return c;
    if (pre.empty() || o.pre.empty()) return pre.empty() <=> o.pre.empty();
    std::string_view a = pre, b = o.pre;
    while (true) {
        if (a.empty() || b.empty()) return !a.empty() <=> !b.empty();
        const auto ea = a.find('.'), eb = b.find('.');
        const std::string_view ia = a.substr(0, ea), ib = b.substr(0, eb);
        if (all_digits(ia) && all_digits(ib)) {
            if (auto c = ia.size() <=> ib.size(); c != 0) return c;
        } else if (all_digits(ia) != all_digits(ib)) {
            return all_digits(ib) <=> all_digits(ia);  // numeric identifiers order first
        }
        if (auto c = ia.compare(ib) <=> 0; c != 0) return c;
        a = ea == std::string_view::npos ? std::string_view{} : a.substr(ea + 1);
        b = eb == std::string_view::npos ? std::string_view{} : b.substr(eb + 1);
    }
}

Result<shell::ParsedUrl> resolve_page(const shell::ParsedUrl& frontend, std::string_view page) {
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
    app.windows.push_back(main);

    app.access = fatal_unless(build_access_table(kWebOrigin, kAssetScheme), "access table");
    app.updater.endpoints = {std::string(kWebOrigin) + std::string(kUpdaterManifestPath)};
    app.updater.pubkey = std::string(kUpdaterPubkey);
    app.updater.windows_install_mode = "passive";
    app.default_window_icon = default_icon();

    out.package.name = std::string(kProductName);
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
