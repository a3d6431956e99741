/*
 * Pins the configuration that generate_app_context() produces: identity, updater settings, the
 * main window, package data and the icon. Each test that needs a context generates its own, so
 * nothing is shared between them. Two further tests check how page names resolve against the
 * frontend address and that the permission list covers the own commands without overlap.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <utility>

#include "config/access_table.hpp"
#include "config/app_context.hpp"
#include "config/app_origins.hpp"
#include "core/unicode.hpp"

namespace pb::config {
namespace {

TEST(AppContext, IdentityAndMakerValuesHaveTheirForm) {
    const auto ctx = generate_app_context();
    EXPECT_EQ(ctx.app.product_name, "Plumeboard");
    EXPECT_EQ(ctx.app.version, "1.4.42");
    // Length and pattern are checked instead of the literal value. The pattern asks for lower-case
    // parts joined by at least one dot.
    EXPECT_EQ(ctx.app.identifier.size(), 22u);
    EXPECT_TRUE(std::regex_match(ctx.app.identifier, std::regex(R"([a-z0-9-]+(\.[a-z0-9-]+)+)")));
    EXPECT_TRUE(std::regex_match(std::string(kWebOrigin), std::regex(R"(https://[a-z0-9.-]+)")));
    // 152 is a multiple of four, as padded base64 needs; the pattern then limits the characters
    // and allows "=" only at the end.
    EXPECT_EQ(ctx.app.updater.pubkey.size(), 152u);
    EXPECT_TRUE(std::regex_match(ctx.app.updater.pubkey, std::regex(R"([A-Za-z0-9+/]+=*)")));
    ASSERT_EQ(ctx.app.updater.endpoints.size(), 1u);
    EXPECT_EQ(ctx.app.updater.endpoints[0], std::string(kWebOrigin) + "/downloads/latest.json");
    EXPECT_EQ(ctx.app.updater.windows_install_mode, "passive");
}

TEST(AppContext, MainWindowOpensTheOriginRootWithItsSizes) {
    const auto ctx = generate_app_context();
    // Must hold before windows[0] is bound below; the reference stays valid because ctx lives
    // until the end of the test.
    ASSERT_EQ(ctx.app.windows.size(), 1u);
    const auto& w = ctx.app.windows[0];
    EXPECT_TRUE(w.create_at_start);
    EXPECT_EQ(w.options.label, "main");
    EXPECT_EQ(w.options.title, "Plumeboard");
    EXPECT_EQ(w.options.url, std::string(kWebOrigin) + "/");
    EXPECT_EQ(ctx.app.frontend_url.path, "/");
    EXPECT_EQ(w.options.inner_size, (shell::LogicalSize{1280, 820}));
    EXPECT_EQ(w.options.min_inner_size, (shell::LogicalSize{480, 400}));
    // No upper size limit, no fixed position and no centring are configured, so a value appearing
    // in one of these is a change in behaviour.
    EXPECT_FALSE(w.options.max_inner_size.has_value());
    EXPECT_FALSE(w.options.position.has_value());
    EXPECT_FALSE(w.options.center);
    // The window's switches, each with its configured value.
    const std::pair<const char*, std::pair<bool, bool>> flags[] = {
        {"visible", {w.options.visible, true}},
        {"focused", {w.options.focused, true}},
        {"focusable", {w.options.focusable, true}},
        {"resizable", {w.options.resizable, true}},
        {"maximizable", {w.options.maximizable, true}},
        {"minimizable", {w.options.minimizable, true}},
        {"closable", {w.options.closable, true}},
        {"decorations", {w.options.decorations, true}},
        {"shadow", {w.options.shadow, true}},
        {"transparent", {w.options.transparent, true}},
        {"always_on_top", {w.options.always_on_top, false}},
        {"always_below", {w.options.always_below, false}},
        {"visible_on_all_workspaces", {w.options.visible_on_all_workspaces, false}},
        {"drag_drop", {w.options.drag_drop, false}},
        {"zoom_hotkeys", {w.options.zoom_hotkeys, false}},
        {"incognito", {w.options.incognito, false}},
        {"accept_first_mouse", {w.options.accept_first_mouse, false}},
    };
    // In each inner pair the first value is the generated one and the second the expected one; the
    // name tells which switch differs.
    for (const auto& [name, values] : flags) EXPECT_EQ(values.first, values.second) << name;
}

TEST(AppContext, PageResolution) {
    const auto frontend = shell::parse_url("https://plumeboard.app/");
    ASSERT_TRUE(frontend.ok());
    // "index.html" resolves to the root itself, not to a path of that name. Other names are
    // appended, and a bare query keeps the root path.
    EXPECT_EQ(resolve_page(*frontend, "index.html")->serialized, "https://plumeboard.app/");
    EXPECT_EQ(resolve_page(*frontend, "other.html")->serialized, "https://plumeboard.app/other.html");
    EXPECT_EQ(resolve_page(*frontend, "?widget=calendar")->serialized,
              "https://plumeboard.app/?widget=calendar");
}

TEST(AppContext, PackageInformation) {
    const auto ctx = generate_app_context();
    EXPECT_EQ(ctx.package.name, "Plumeboard");
    EXPECT_EQ(ctx.package.package_name, "plumeboard-desktop");
    EXPECT_EQ(ctx.package.authors, "");
    // Bytes against characters: 44 bytes hold 42 scalars, so the text is not pure ASCII, and a
    // count that mixes up the two is noticed.
    EXPECT_EQ(ctx.package.description.size(), 44u);
    EXPECT_EQ(text::count_scalars(ctx.package.description), 42u);
    EXPECT_EQ(ctx.package.version, *SemVer::parse("1.4.42"));
    // Checks that versions are ordered by number as well as equal: 42 is below 43 in the last
    // part.
    EXPECT_LT(ctx.package.version, *SemVer::parse("1.4.43"));
    EXPECT_TRUE(ctx.package.version.pre_release.empty());
    EXPECT_TRUE(ctx.package.version.build.empty());

    EXPECT_EQ(ctx.packaging.icons,
              (std::vector<std::string>{"icons/icon.icns", "icons/32x32.png", "icons/128x128.png"}));
    EXPECT_EQ(ctx.packaging.minimum_system_version, "10.13");
    EXPECT_EQ(ctx.packaging.dmg_window_size.x, 660);
    EXPECT_EQ(ctx.packaging.dmg_window_size.y, 400);
    EXPECT_EQ(ctx.packaging.dmg_app_position.x, 180);
    EXPECT_EQ(ctx.packaging.dmg_app_position.y, 170);
    EXPECT_EQ(ctx.packaging.dmg_applications_link_position.x, 480);
    EXPECT_EQ(ctx.packaging.dmg_applications_link_position.y, 170);

    const auto& icon = ctx.app.default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 x 32 pixels at four bytes each make 4096.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Starting at 3 and stepping by four visits each pixel's alpha byte, so the icon must be fully
    // opaque. The first wrong byte ends the test rather than printing up to 1024 failures.
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 0xff);
}

TEST(Permissions, EveryCommandStandsInExactlyOnePermission) {
    std::map<std::string, int> seen;
    for (const auto& p : permissions())
        for (const auto& c : p.commands) ++seen[c];
    // 25 distinct names, each counted once, together with 25 own commands: a command placed in two
    // permissions shows up as a count of 2.
    EXPECT_EQ(seen.size(), 25u);
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(own_commands().size(), 25u);
}

}  // namespace
}  // namespace pb::config
