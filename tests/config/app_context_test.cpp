#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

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
    EXPECT_EQ(ctx.app.identifier.size(), 22u);
    EXPECT_TRUE(std::regex_match(ctx.app.identifier, std::regex(R"([a-z0-9-]+(\.[a-z0-9-]+)+)")));
    EXPECT_TRUE(std::regex_match(std::string(kWebOrigin), std::regex(R"(https://[a-z0-9.-]+)")));
    EXPECT_EQ(ctx.app.updater.pubkey.size(), 152u);
    EXPECT_TRUE(std::regex_match(ctx.app.updater.pubkey, std::regex(R"([A-Za-z0-9+/]+=*)")));
    ASSERT_EQ(ctx.app.updater.endpoints.size(), 1u);
    EXPECT_EQ(ctx.app.updater.endpoints[0], std::string(kWebOrigin) + "/downloads/latest.json");
    EXPECT_EQ(ctx.app.updater.windows_install_mode, "passive");
}

TEST(AppContext, MainWindowOpensTheOriginRootWithItsSizes) {
    const auto ctx = generate_app_context();
    ASSERT_EQ(ctx.app.windows.size(), 1u);
    const auto& w = ctx.app.windows[0];
    EXPECT_TRUE(w.create_at_start);
    EXPECT_EQ(w.options.label, "main");
    EXPECT_EQ(w.options.title, "Plumeboard");
    EXPECT_EQ(w.options.url, std::string(kWebOrigin) + "/");
    EXPECT_EQ(ctx.app.frontend_url.path, "/");
    EXPECT_EQ(w.options.inner_size, (shell::LogicalSize{1280, 820}));
    EXPECT_EQ(w.options.min_inner_size, (shell::LogicalSize{480, 400}));
    EXPECT_FALSE(w.options.max_inner_size.has_value());
    EXPECT_FALSE(w.options.position.has_value());
    EXPECT_FALSE(w.options.center);
    EXPECT_TRUE(w.options.transparent);
    EXPECT_FALSE(w.options.drag_drop);
    EXPECT_FALSE(w.options.zoom_hotkeys);
    EXPECT_FALSE(w.options.incognito);
    EXPECT_FALSE(w.options.always_below);
    EXPECT_TRUE(w.options.decorations);
}

TEST(AppContext, PageResolution) {
    const auto frontend = shell::parse_url("https://plumeboard.app/");
    ASSERT_TRUE(frontend.ok());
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
    EXPECT_EQ(ctx.package.description.size(), 44u);
    EXPECT_EQ(text::count_scalars(ctx.package.description), 42u);
    EXPECT_EQ(ctx.package.version, *SemVer::parse("1.4.42"));
    EXPECT_LT(ctx.package.version, *SemVer::parse("1.4.43"));
    EXPECT_TRUE(ctx.package.version.pre.empty());
    EXPECT_TRUE(ctx.package.version.build.empty());

    EXPECT_EQ(ctx.packaging.icons,
              (std::vector<std::string>{"icons/icon.icns", "icons/32x32.png", "icons/128x128.png"}));
    EXPECT_EQ(ctx.packaging.minimum_system_version, "10.13");

    const auto& icon = ctx.app.default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 4096u);
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 0xff);
}

TEST(SemVer, ParseAndOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of a <=> b
    };
    const Case cases[] = {
        {"1.4.42", "1.4.42", 0},
        {"1.4.42", "1.4.43", -1},
        {"1.10.0", "1.9.9", 1},
        {"1.0.0-alpha", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0+build.5", "1.0.0", 0},
    };
    for (const auto& c : cases) {
        auto a = SemVer::parse(c.a), b = SemVer::parse(c.b);
        ASSERT_TRUE(a.ok() && b.ok()) << c.a << " " << c.b;
        const auto cmp = *a <=> *b;
        EXPECT_EQ(cmp < 0 ? -1 : (cmp > 0 ? 1 : 0), c.order) << c.a << " vs " << c.b;
    }
    for (const char* bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3+", "-1.2.3"})
        EXPECT_FALSE(SemVer::parse(bad).ok()) << bad;
}

TEST(Permissions, EveryCommandStandsInExactlyOnePermission) {
    std::map<std::string, int> seen;
    for (const auto& p : permissions())
        for (const auto& c : p.commands) ++seen[c];
    EXPECT_EQ(seen.size(), 25u);
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(own_commands().size(), 25u);
}

}  // namespace
}  // namespace pb::config
