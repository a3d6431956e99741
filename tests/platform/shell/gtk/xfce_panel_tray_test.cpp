// The tray icon on a real tray host: xfce4-panel with its Status Tray plugin,
// its settings in the test's own folder, in its dark and its light mode. The
// icon is the product's template image, which the program gives the host as
// two pictures: the glyph with a halo, and a symbolic glyph the host may
// recolour to its own foreground. The host picks one, not always the same
// one, so the test judges the one on screen as a user sees it: the icon
// stands at least 3:1 out from the panel's background all round it (past a
// fringe of at most two pixels that scaling blends with the background),
// and where it has a halo the glyph inside stands 3:1 out from the halo, in
// both modes.
// With PB_SCREENSHOT_DIR set, the panel's strip is saved there in each mode.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/gtk/gtk_menus.hpp"
#include "platform/shell/gtk/gtk_test_support.hpp"
#include "platform/shell/gtk/gtk_tray.hpp"
#include "platform/shell/gtk/tray_stub_core.hpp"
#include "src/lib/tray_icon_png.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace pb;
using namespace pb::shell;
using namespace pb::shell::gtk;

namespace fs = std::filesystem;

constexpr int kPanelHeight = 26;

// What the panel may take on a busy machine: to start its tray, to show the
// icon, to turn light; within the case's limit together.
constexpr std::chrono::milliseconds kTrayDeadline{25'000}, kIconDeadline{25'000}, kModeDeadline{15'000};
static_assert(kTrayDeadline + 2 * kIconDeadline + kModeDeadline < pb::testing::kReaperLimit);

using StubCore = pb::testing::TrayStubCore;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
    auto operator<=>(const Rgb&) const = default;
};

double luminance(const Rgb& c) {
    const auto lin = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string hex(const Rgb& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", c.r, c.g, c.b);
    return out;
}

// The panel's strip as the screen shows it.
struct Strip {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Strip capture(int height, const std::optional<fs::path>& save) {
    GdkWindow* root = gdk_get_default_root_window();
    const int width = gdk_window_get_width(root);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
    Strip strip{width, height, {}};
    if (!shot) return strip;
    const guchar* p = gdk_pixbuf_read_pixels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot), n = gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const guchar* px = p + y * stride + x * n;
            strip.pixels.push_back({px[0], px[1], px[2]});
        }
    if (save) gdk_pixbuf_save(shot, save->c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return strip;
}

// What the icon looks like on the panel. Its pixels are those that differ
// from the background, each at a depth: 1 next to the background (the
// outermost), 2 next to those, and so on. A host scales the picture to its
// size, so the outermost pixels may be partly the background's (a fringe of
// one or two pixels); the halo is the commonest colour at depth 2, the glyph
// the commonest deeper in.
struct Reading {
    Rgb background, halo, glyph;
    // The halo's and the glyph's commonest colours are alike: the host drew
    // the symbolic picture in one colour.
    bool one_colour = false;
    std::size_t icon_pixels = 0;
    std::size_t outermost = 0;
    std::size_t outermost_below_3 = 0;  // below 3:1 against the background themselves
    std::size_t unbacked = 0;           // of those, with no pixel of 3:1 or more next to them
    double halo_contrast = 0, glyph_contrast = 0;
    std::string describe() const {
        return std::string(one_colour ? "one colour" : "with a halo") + ": background " + hex(background) +
               ", " + std::to_string(icon_pixels) + " icon pixels; halo " + hex(halo) + " at " +
               std::to_string(halo_contrast) + ":1 against the background; " +
               std::to_string(outermost_below_3) + " of " + std::to_string(outermost) +
               " outermost pixels below 3:1 (a scaling fringe), " + std::to_string(unbacked) +
               " of them without a 3:1 pixel within two; glyph " + hex(glyph) + " at " +
               std::to_string(glyph_contrast) + ":1 against the halo";
    }
};

Reading read_icon(const Strip& strip) {
    Reading r;
    const auto commonest = [](const std::map<Rgb, std::size_t>& counts) {
        return counts.empty() ? Rgb{} : std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                            return a.second < b.second;
                                        })->first;
    };
    std::map<Rgb, std::size_t> all;
    for (const auto& c : strip.pixels) ++all[c];
    r.background = commonest(all);
    const int w = strip.width, h = strip.height;
    // Depths by a breadth-first walk from the background.
    std::vector<int> depth(strip.pixels.size(), -1);
    std::vector<std::pair<int, int>> frontier;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (strip.at(x, y) == r.background) {
                depth[static_cast<std::size_t>(y * w + x)] = 0;
                frontier.emplace_back(x, y);
            }
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int d = 1; !frontier.empty(); ++d) {
        std::vector<std::pair<int, int>> next;
        for (auto [x, y] : frontier)
            for (const auto& s : steps) {
                const int nx = x + s[0], ny = y + s[1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                int& at = depth[static_cast<std::size_t>(ny * w + nx)];
                if (at != -1) continue;
                at = d;
                next.emplace_back(nx, ny);
            }
        frontier = std::move(next);
    }
    const auto depth_at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : depth[static_cast<std::size_t>(y * w + x)];
    };
    std::map<Rgb, std::size_t> second, deeper;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = depth_at(x, y);
            if (d <= 0) continue;
            ++r.icon_pixels;
            const Rgb& c = strip.at(x, y);
            if (d == 2) ++second[c];
            if (d >= 3) ++deeper[c];
            if (d != 1) continue;
            ++r.outermost;
            if (contrast(c, r.background) >= 3.0) continue;
            ++r.outermost_below_3;
            // Within two pixels of it, inside the icon: the scaled halo's
            // edge blends with the background over one or two pixels.
            bool backed = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    backed = backed || (depth_at(x + dx, y + dy) > 0 &&
                                        contrast(strip.at(x + dx, y + dy), r.background) >= 3.0);
            if (!backed) ++r.unbacked;
        }
    r.halo = commonest(second);
    r.glyph = commonest(deeper);
    r.halo_contrast = contrast(r.halo, r.background);
    r.glyph_contrast = contrast(r.glyph, r.halo);
    // Anti-aliasing shades a thin glyph's inside a little; a halo stands
    // 3:1 apart.
    r.one_colour = r.glyph_contrast < 1.5;
    return r;
}

// Runs the GTK thread's context until `done` holds, looking every 20 ms (a
// look may read the screen).
::testing::AssertionResult wait_gtk(std::string what, std::chrono::milliseconds deadline,
                                    const std::function<bool()>& done) {
    return pb::testing::Wait(std::move(what))
        .within(deadline)
        .every(std::chrono::milliseconds(20))
        .between_polls(pb::testing::run_pending_gtk)
        .until(done);
}

class XfcePanelTray : public pb::testing::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        for (const char* d : {"home", "config/xfce4/xfconf/xfce-perchannel-xml", "data", "cache"})
            fs::create_directories(m_dir.path() / d);
        std::ofstream(m_dir.path() / "config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml")
            << R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="true"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value=")" +
                   std::to_string(kPanelHeight) + R"("/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";
        // The panel and the settings store the bus starts for it live in the
        // test's folder.
        m_env = {{"HOME", path("home")},
                 {"XDG_CONFIG_HOME", path("config")},
                 {"XDG_DATA_HOME", path("data")},
                 {"XDG_CACHE_HOME", path("cache")},
                 {"GSETTINGS_BACKEND", "memory"}};
        GVariantBuilder env;
        g_variant_builder_init(&env, G_VARIANT_TYPE("a{ss}"));
        for (const auto& [name, value] : m_env)
            g_variant_builder_add(&env, "{ss}", name.c_str(), value->c_str());
        m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(m_bus, nullptr);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "UpdateActivationEnvironment",
                                                      g_variant_new("(a{ss})", &env), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, &error);
        ASSERT_NE(reply, nullptr) << (error ? error->message : "");
        g_variant_unref(reply);
    }
    void TearDown() override {
        if (m_panel) (void)m_panel->kill();
        m_panel.reset();
        if (m_bus) g_object_unref(m_bus);
        GtkTest::TearDown();
    }

    std::string path(const char* sub) const { return (m_dir.path() / sub).string(); }

    bool watcher_present() {
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, nullptr);
        if (!reply) return false;
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        g_variant_unref(reply);
        return has;
    }

    // Sets the panel's dark mode through its settings store.
    int set_dark_mode(bool dark) {
        pb::testing::Command command{
            "xfconf-query", {"-c", "xfce4-panel", "-p", "/panels/dark-mode", "-s", dark ? "true" : "false"}};
        command.env = m_env;
        return pb::testing::run_child(command).exit.code;
    }

    std::optional<fs::path> shot(const std::string& name) const {
        const char* dir = std::getenv("PB_SCREENSHOT_DIR");
        if (!dir || !*dir) return std::nullopt;
        return fs::path(dir) / name;
    }

    pb::testing::TempDir m_dir{"pb-xfce-panel"};
    std::map<std::string, std::optional<std::string>> m_env;
    GDBusConnection* m_bus = nullptr;
    std::optional<pb::testing::Child> m_panel;
};

TEST_F(XfcePanelTray, TheIconReadsOnTheDarkAndTheLightPanel) {
    pb::testing::Command command{"xfce4-panel", {"--disable-wm-check"}};
    command.env = m_env;
    m_panel.emplace(command);
    ASSERT_TRUE(m_panel->started()) << m_panel->error();
    ASSERT_TRUE(wait_gtk("the panel's tray", kTrayDeadline, [&] {
        return watcher_present() || m_panel->exited();
    })) << m_panel->err();

    GdkPixbuf* decoded = nullptr;
    {
        GInputStream* in = g_memory_input_stream_new_from_data(
            kTrayIconPng.data(), static_cast<gssize>(kTrayIconPng.size()), nullptr);
        decoded = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
        g_object_unref(in);
    }
    ASSERT_NE(decoded, nullptr);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(decoded));
    const auto w = static_cast<std::uint32_t>(gdk_pixbuf_get_width(decoded));
    const auto h = static_cast<std::uint32_t>(gdk_pixbuf_get_height(decoded));
    RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
    for (std::uint32_t y = 0; y < h; ++y)
        std::copy_n(gdk_pixbuf_read_pixels(decoded) + std::size_t{y} * gdk_pixbuf_get_rowstride(decoded),
                    std::size_t{w} * 4, &image.rgba[std::size_t{y} * w * 4]);
    g_object_unref(decoded);

    auto core = std::make_shared<StubCore>();
    AppHandle app{core};
    auto menu = *core->menus().menu();
    ASSERT_TRUE(menu->append(*core->menus().item({"tray_show", "Plumeboard 열기", true, std::nullopt})).ok());
    TrayIconSpec desc;
    desc.id = "main";
    desc.icon = image;
    desc.icon_as_template = true;
    desc.menu = menu;
    GtkTrayHost tray;
    ASSERT_TRUE(tray.add(std::move(desc), app).ok());

    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark panel" : "light panel");
        if (!dark) {
            const Rgb before = read_icon(capture(kPanelHeight, std::nullopt)).background;
            ASSERT_EQ(set_dark_mode(false), 0);
            ASSERT_TRUE(wait_gtk("the light panel", kModeDeadline, [&] {
                return !(read_icon(capture(kPanelHeight, std::nullopt)).background == before);
            }));
        }
        // The icon shown whole: its pixels stay the same over two looks.
        Reading seen;
        std::size_t last = 0;
        ASSERT_TRUE(wait_gtk("the icon on the panel", kIconDeadline, [&] {
            seen = read_icon(capture(kPanelHeight, std::nullopt));
            const bool steady = seen.icon_pixels > 20 && seen.icon_pixels == last;
            last = seen.icon_pixels;
            return steady;
        }));
        seen = read_icon(capture(kPanelHeight, shot(dark ? "tray-dark-panel.png" : "tray-light-panel.png")));
        std::printf("%s: %s\n", dark ? "dark panel" : "light panel", seen.describe().c_str());
        EXPECT_GE(seen.halo_contrast, 3.0) << seen.describe();
        EXPECT_EQ(seen.unbacked, 0u) << seen.describe();
        if (!seen.one_colour) {
            EXPECT_GE(seen.glyph_contrast, 3.0) << seen.describe();
        }
    }
}

}  // namespace
