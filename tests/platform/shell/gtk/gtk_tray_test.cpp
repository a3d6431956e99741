/*
 * Checks the tray icon from inside the process, through its GtkMenu and the pixels drawn for it,
 * and from outside, over the session bus as a panel reads it. The item is served by the test's own
 * thread, so a bus reading runs on a second thread while the test keeps the GTK context turning,
 * and is looked at only after the join. A fake watcher stands for the panel's side of the
 * registration. The last test needs no GTK: it gives folders owner stamps made from real processes
 * and checks which ones a sweep deletes.
 */
#include "platform/shell/gtk/gtk_tray.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "core/dead_run.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"
#include "platform/shell/gtk/gtk_test_support.hpp"
#include "platform/shell/gtk/gtk_tray_folders.hpp"
#include "platform/shell/gtk/gtk_tray_pixels.hpp"
#include "platform/shell/gtk/tray_stub_core.hpp"
#include "support/fake_dbus/fake_dbus.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace {

using namespace pb;
using namespace pb::shell;
using namespace pb::shell::gtk;
using pb::testing::describe_gtk_menu;
using pb::testing::FakeStatusNotifierWatcher;
using pb::testing::GtkTest;
using pb::testing::run_gtk_until;
using StubCore = pb::testing::TrayStubCore;

// Colour bytes stay zero and only alpha is set, at bytes 3, 11, 19 and so on, which is every
// second pixel. With the even sizes used here that makes one-pixel columns: at 88, columns 0, 2, 4
// and so on are opaque in each row. Such a fine pattern shows up a shift or a blur of a single
// pixel.
RgbaImage black_glyph(std::uint32_t size) {
    RgbaImage image{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0)};
    for (std::size_t i = 3; i < image.rgba.size(); i += 8) image.rgba[i] = 255;
    return image;
}

// A PNG or SVG file's pixels as RGBA; empty when it cannot be read.
RgbaImage read_image(const std::string& file) {
    // The reason for a failure is dropped: callers see a 0 by 0 image, which fails their size
    // assertions.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    if (!pixbuf) return {};
    // The copy below takes four bytes a pixel, and a pixbuf without alpha has three.
    if (!gdk_pixbuf_get_has_alpha(pixbuf)) {
        g_object_unref(pixbuf);
        return {};
    }
    const auto w = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
    const auto h = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
    RgbaImage out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // Rows may be padded, so the distance between them can exceed w * 4 and the pixels are copied
    // row by row.
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(pixels + y * stride, std::size_t{w} * 4, &out.rgba[y * w * 4]);
    g_object_unref(pixbuf);
    return out;
}

// Gives each test a menu of four entries, at indices 0 to 3: an item, a checked check item, a
// separator and an item. Tests pick entries by these indices and compare the whole menu as text,
// so a change here has to be carried into both.
struct TrayFixture : GtkTest {
    void SetUp() override {
        GtkTest::SetUp();
        auto& menus = core->menus();
        menu = *menus.menu();
        ASSERT_TRUE(menu->append(*menus.item({"tray_show", "Plumeboard 열기", true, std::nullopt})).ok());
        ASSERT_TRUE(
            menu->append(*menus.check_item({"tray_widget", "바탕화면 달력 위젯", true, std::nullopt}, true))
                .ok());
        ASSERT_TRUE(menu->append(*menus.separator()).ok());
        ASSERT_TRUE(menu->append(*menus.item({"tray_quit", "종료", true, std::nullopt})).ok());
    }

    // The handler keeps `this`, so the fixture must outlive the tray host; the tests keep theirs
    // as a local of the test body, which goes first. Each call draws a new icon but shares the one
    // `menu`.
    TrayIconSpec tray_desc(std::string id = "main") {
        TrayIconSpec desc;
        desc.id = std::move(id);
        desc.icon = black_glyph(88);
        desc.icon_as_template = true;
        desc.menu = menu;
        desc.menu_on_left_click = false;
        desc.on_menu_event = [this](AppHandle& handle, const std::string& item) {
            chosen.push_back(item);
            handle_was_ours = &handle.core() == core.get();
        };
        return desc;
    }

    // Declared before `app`, which is built from it; members are initialised in this order.
    std::shared_ptr<StubCore> core = std::make_shared<StubCore>();
    AppHandle app{core};
    std::shared_ptr<Menu> menu;
    std::vector<std::string> chosen;
    bool handle_was_ours = false;
};

// Reads, from a thread of its own (the item is served on this test's
// thread), the registered item's properties and its exported menu layout.
struct ItemReading {
    // `error` gathers the message of each read that failed, so an empty one means that they went
    // through. A field whose read failed stays empty.
    std::string id, title, status, icon_name, icon_theme_path, menu_path, layout, error;
};

// Writes a dbusmenu node, made of an id, its properties and its children, as indented text. The
// root at depth 0 is only a container and prints nothing, so its children, at depth 1, start
// without indent and theirs, at depth 2, with two spaces.
std::string describe_layout(GVariant* node, int depth) {
    std::string out;
    GVariantIter* children = nullptr;
    gint32 id = 0;
    GVariant* props = nullptr;
    // `props` comes back as a new reference and `children` as an allocated iterator, and both are
    // released at the end. The "&s" strings looked up below point into `props`, so it must be
    // released after their last use.
    g_variant_get(node, "(i@a{sv}av)", &id, &props, &children);
    if (depth > 0) {
        out.append(static_cast<std::size_t>(depth - 1) * 2, ' ');
        const gchar* type = nullptr;
        const gchar* label = nullptr;
        const gchar* toggle = nullptr;
        gint32 state = 0;
        // The protocol lets a sender leave out a property that has its default value, so a missing
        // "enabled" means enabled.
        gboolean enabled = TRUE;
        if (g_variant_lookup(props, "type", "&s", &type) && std::string(type) == "separator") {
            out += "---\n";
        } else {
            g_variant_lookup(props, "label", "&s", &label);
            g_variant_lookup(props, "enabled", "b", &enabled);
            if (g_variant_lookup(props, "toggle-type", "&s", &toggle)) {
                g_variant_lookup(props, "toggle-state", "i", &state);
                out += state == 1 ? "[x] " : "[ ] ";
            }
            out += std::string(label ? label : "") + (enabled ? "" : " (disabled)") + "\n";
        }
    }
    GVariant* child = nullptr;
    // Each child arrives boxed in a variant, and "v" hands over a new reference to what is inside.
    while (g_variant_iter_next(children, "v", &child)) {
        out += describe_layout(child, depth + 1);
        g_variant_unref(child);
    }
    g_variant_iter_free(children);
    g_variant_unref(props);
    return out;
}

// Must not run on the thread that serves the item: the calls here block, and that thread could not
// answer them, so each would end in its timeout.
ItemReading read_item(const std::string& bus_name, const std::string& path) {
    ItemReading r;
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A private connection rather than the process's shared one, because it is closed at the end
    // and closing the shared one would take the exported item off the bus. The two flags make it
    // log in as a client and introduce itself to the bus, without which it could not call other
    // names.
    GDBusConnection* bus =
        address ? g_dbus_connection_new_for_address_sync(
                      address,
                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, &error)
                : nullptr;
    g_free(address);
    // Reached when either the address or the connection failed; `error` then holds the first
    // failure.
    if (!bus) {
        r.error = error ? error->message : "no bus";
        g_clear_error(&error);
        return r;
    }
    // Reads one property, waiting at most five seconds. A failure is added to `r.error` and gives
    // empty text, so the later properties are still read and one run reports them together.
    auto property = [&](const char* name) -> std::string {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, bus_name.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (!reply) {
            r.error += std::string(name) + ": " + (error ? error->message : "?") + "; ";
            // GLib wants a null error going into a call, and the next property uses the same
            // variable.
            g_clear_error(&error);
            return {};
        }
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // "Menu" is an object path while the others read here are strings. A value of another type
        // gives empty text and no error.
        std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                                   g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                               ? g_variant_get_string(value, nullptr)
                               : "";
        g_variant_unref(value);
        g_variant_unref(reply);
        return text;
    };
    r.id = property("Id");
    r.title = property("Title");
    r.status = property("Status");
    r.icon_name = property("IconName");
    r.icon_theme_path = property("IconThemePath");
    r.menu_path = property("Menu");
    if (!r.menu_path.empty()) {
        // An empty list of names asks for all properties. In the call, 0 is the root and -1 sets
        // no limit on depth, so a single reply holds the whole menu.
        const gchar* props[] = {nullptr};
        GVariant* reply = g_dbus_connection_call_sync(
            bus, bus_name.c_str(), r.menu_path.c_str(), "com.canonical.dbusmenu", "GetLayout",
            g_variant_new("(ii^as)", 0, -1, props), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply) {
            guint32 revision = 0;
            GVariant* layout = nullptr;
            g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
            r.layout = describe_layout(layout, 0);
            g_variant_unref(layout);
            g_variant_unref(reply);
        } else {
            r.error += std::string("GetLayout: ") + (error ? error->message : "?");
            g_clear_error(&error);
        }
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return r;
}

TEST_F(TrayFixture, TheItemRegistersWithTheWatcherAndExportsTheModelsMenu) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.start()) << watcher.error();
    GtkTrayHost tray;
    ASSERT_TRUE(tray.add(tray_desc(), app).ok());
    EXPECT_EQ(tray.size(), 1u);

    // Registration goes over the bus after add() has returned, so the context has to run before
    // the watcher can know of the item.
    ASSERT_TRUE(run_gtk_until("the item's registration", [&] { return !watcher.items().empty(); }));
    const auto items = watcher.items();
    ASSERT_EQ(items.size(), 1u);
    GDBusConnection* ours = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // The item must come from the process's shared session connection, which read_own_item relies
    // on to find it by name.
    EXPECT_EQ(items[0].sender, g_dbus_connection_get_unique_name(ours));
    g_object_unref(ours);

    // An item may register with either an object path or a bus name. For a bus name the path is
    // the conventional one.
    const std::string path = items[0].service.starts_with("/") ? items[0].service : "/StatusNotifierItem";
    std::atomic<bool> done = false;
    ItemReading reading;
    std::thread reader([&] {
        reading = read_item(items[0].sender, path);
        done = true;
    });
    // EXPECT and not ASSERT, here and in read_own_item: returning early would destroy a thread
    // that has not been joined, which ends the whole program. The calls' own timeouts let the
    // reader finish even when this wait fails.
    EXPECT_TRUE(run_gtk_until("the item's properties", [&] { return done.load(); }));
    reader.join();
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.id, "main");
    EXPECT_EQ(reading.title, "Plumeboard");
    EXPECT_EQ(reading.status, "Active");
    EXPECT_EQ(reading.layout, "Plumeboard 열기\n[x] 바탕화면 달력 위젯\n---\n종료\n");

    // The icon is the given template image, written where the item says:
    // the picture for any panel under the item's name, the symbolic icon
    // beside it, both the glyph's alpha.
    const RgbaImage given = black_glyph(88);
    const std::string file = reading.icon_theme_path + "/" + reading.icon_name + ".png";
    // Larger than the 88 pixels given, since the halo adds its width on each side.
    const RgbaImage expected = template_with_halo(given);
    const RgbaImage png = read_image(file);
    ASSERT_EQ(png.width, expected.width) << file;
    ASSERT_EQ(png.height, expected.height);
    EXPECT_TRUE(png.rgba == expected.rgba);
    const std::string symbolic = reading.icon_theme_path + "/" + reading.icon_name + "-symbolic.svg";
    const RgbaImage drawn = read_image(symbolic);
    ASSERT_EQ(drawn.width, 88u) << symbolic;
    ASSERT_EQ(drawn.height, 88u);
    std::size_t mismatches = 0;
    // Only alpha is compared, at every fourth byte from 3. Counting the differences gives one
    // number on failure rather than up to 7744 messages.
    for (std::size_t i = 3; i < given.rgba.size(); i += 4)
        if (drawn.rgba[i] != given.rgba[i]) ++mismatches;
    EXPECT_EQ(mismatches, 0u);
}

// Reads the item of our own connection at its path while the test's thread
// serves it, once the indicator has exported it.
ItemReading read_own_item(const std::string& path) {
    GDBusConnection* ours = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Copied into a string, as the name belongs to the connection.
    const std::string name = g_dbus_connection_get_unique_name(ours);
    g_object_unref(ours);
    std::atomic<bool> done = false;
    ItemReading reading;
    std::thread reader([&] {
        // The last reading's error tells the test what went wrong at the deadline.
        (void)pb::testing::Wait("the item on the bus")
            .within(std::chrono::seconds(20))
            .every(std::chrono::milliseconds(20))
            .until([&] {
                // Each try replaces the whole reading, so errors from before the item was exported
                // do not linger in the one returned.
                reading = read_item(name, path);
                return reading.error.empty();
            });
        done = true;
    });
    EXPECT_TRUE(run_gtk_until("the item's properties", [&] { return done.load(); }));
    reader.join();
    return reading;
}

// Without a tray host the icon is still made and waits, unseen; it registers
// with a watcher that comes later, and again with the next one after the
// panel restarts.
TEST_F(TrayFixture, WithoutAWatcherTheIconWaitsAndRegistersWhenOneComes) {
    GtkTrayHost tray;
    ASSERT_TRUE(tray.add(tray_desc(), app).ok());
    EXPECT_EQ(tray.size(), 1u);
    // The last part is the id given in tray_desc().
    const std::string path = "/org/ayatana/NotificationItem/main";
    // The item is on the bus before any watcher is.
    const ItemReading before = read_own_item(path);
    EXPECT_EQ(before.error, "");
    EXPECT_EQ(before.id, "main");
    EXPECT_EQ(before.title, "Plumeboard");

    GDBusConnection* ours = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string our_name = g_dbus_connection_get_unique_name(ours);
    g_object_unref(ours);
    for (const char* round : {"a watcher that comes later", "the watcher after a panel restart"}) {
        SCOPED_TRACE(round);
        // The watcher lives for one round and is destroyed at its end, while `tray` lives through
        // both. The second round therefore meets a watcher that has never heard of the item, and
        // only a fresh registration can fill its list.
        std::optional<FakeStatusNotifierWatcher> watcher;
        watcher.emplace();
        ASSERT_TRUE(watcher->start()) << watcher->error();
        ASSERT_TRUE(run_gtk_until("the item's registration", [&] { return !watcher->items().empty(); }));
        EXPECT_EQ(watcher->items()[0].sender, our_name);
        const ItemReading reading = read_own_item(path);
        EXPECT_EQ(reading.error, "");
        EXPECT_EQ(reading.title, "Plumeboard");
        EXPECT_EQ(reading.status, "Active");
        EXPECT_EQ(reading.layout, "Plumeboard 열기\n[x] 바탕화면 달력 위젯\n---\n종료\n");
    }
}

// Relative luminance of an sRGB grey, from 0 to 1. The three channels are equal and their weights
// add up to 1, so one channel's linear value is the result.
double luminance(std::uint8_t grey) {
    const double c = grey / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The order of the arguments does not matter. Black against white gives (1 + 0.05) / (0 + 0.05) =
// 21, and equal greys give 1.
double contrast(std::uint8_t a, std::uint8_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The picture for any panel: the glyph black and opaque, a grey halo r
// pixels wide around it (as far as the glyph's own coverage reaches), then
// nothing; the same whatever the program's theme, and the halo's grey
// stands 3:1 out from the darkest and the lightest panels.
TEST_F(TrayFixture, TheTemplateReadsOnAnyPanel) {
    // Together these leave a narrow band. 0x35 has a luminance of about 0.036, so the halo needs
    // at least 3 * 0.086 - 0.05, about 0.21; against white it may have at most 1.05 / 3 - 0.05 =
    // 0.30. A change of kHaloGrey has to stay between the two.
    EXPECT_GE(contrast(kHaloGrey, 0x35), 3.0);
    EXPECT_GE(contrast(kHaloGrey, 0xff), 3.0);
    EXPECT_GE(contrast(kHaloGrey, 0x00), 3.0) << "the glyph stands out from its halo";

    struct Case {
        const char* name;
        std::uint32_t size;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> opaque;  // the glyph's pixels
    };
    // The coordinates are x, y. The corner and the edge make the halo reach past the glyph's own
    // image, into the margin added around it.
    const std::vector<Case> cases = {
        {"one pixel in the middle", 22, {{11, 11}}},
        {"a pixel at the corner", 22, {{0, 0}}},
        {"a bar along the edge", 88, {{0, 40}, {1, 40}, {2, 40}, {3, 40}}},
    };
    std::vector<RgbaImage> glyphs;
    for (const auto& c : cases) {
        RgbaImage glyph{c.size, c.size, std::vector<std::uint8_t>(std::size_t{c.size} * c.size * 4, 0)};
        // The last byte of the pixel is its alpha: {11, 11} at size 22 is pixel 11 * 22 + 11 =
        // 253, so byte 1015.
        for (auto [x, y] : c.opaque) glyph.rgba[(std::size_t{y} * c.size + x) * 4 + 3] = 255;
        glyphs.push_back(std::move(glyph));
    }
    // Each change of the theme reloads its style sheets, which takes seconds
    // in the sanitizer build: every case is drawn under each theme once.
    GtkSettings* settings = gtk_settings_get_default();
    gboolean was_dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &was_dark, nullptr);
    // The setting is touched only when it differs from what the test found, and is put back
    // afterwards. Of the two calls below just one switches the theme, whichever was set at the
    // start.
    const auto draw_all = [&](gboolean dark) {
        if (dark != was_dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
        std::vector<RgbaImage> out;
        for (const auto& glyph : glyphs) out.push_back(template_with_halo(glyph));
        if (dark != was_dark) g_object_set(settings, "gtk-application-prefer-dark-theme", was_dark, nullptr);
        return out;
    };
    const std::vector<RgbaImage> light = draw_all(FALSE);
    const std::vector<RgbaImage> dark = draw_all(TRUE);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The distance the halo reaches, and also the margin on each side: glyph pixel (x, y) lies
        // at (x + r, y + r) in the output.
        const auto r = static_cast<int>(halo_width(glyphs[i]));
        const RgbaImage& out = light[i];
        EXPECT_TRUE(dark[i].rgba == out.rgba) << "the program's theme plays no part";
        // The sizes are asserted first because the loops index the pixels by them.
        ASSERT_EQ(out.width, c.size + 2 * static_cast<std::uint32_t>(r));
        ASSERT_EQ(out.rgba.size(), std::size_t{out.width} * out.height * 4);
        for (std::uint32_t y = 0; y < out.height; ++y)
            for (std::uint32_t x = 0; x < out.width; ++x) {
                // Kept squared to compare whole numbers: a pixel 3 across and 4 down from the
                // glyph has 25, and is in the halo when r is 5 or more. For the bar the nearest of
                // its four pixels decides.
                int nearest = INT32_MAX;  // squared distance to the glyph
                bool on_glyph = false;
                for (auto [gx, gy] : c.opaque) {
                    const int dx = static_cast<int>(x) - r - static_cast<int>(gx);
                    const int dy = static_cast<int>(y) - r - static_cast<int>(gy);
                    nearest = std::min(nearest, dx * dx + dy * dy);
                    on_glyph = on_glyph || (dx == 0 && dy == 0);
                }
                const std::uint8_t* px = &out.rgba[(std::size_t{y} * out.width + x) * 4];
                const std::string at = std::to_string(x) + "," + std::to_string(y);
                if (on_glyph) {
                    ASSERT_EQ((std::array<int, 4>{px[0], px[1], px[2], px[3]}),
                              (std::array<int, 4>{0, 0, 0, 255}))
                        << at;
                } else if (nearest <= r * r) {
                    // The edge belongs to the halo: a pixel exactly r away is fully grey, with no
                    // softened rim.
                    ASSERT_EQ((std::array<int, 4>{px[0], px[1], px[2], px[3]}),
                              (std::array<int, 4>{kHaloGrey, kHaloGrey, kHaloGrey, 255}))
                        << at;
                } else {
                    // Only alpha counts here, since the colour of a fully transparent pixel is not
                    // seen.
                    ASSERT_EQ(px[3], 0) << at;
                }
            }
    }
}

// A half-covered glyph pixel keeps its coverage over the halo's grey, and a
// template larger than any panel draws is scaled down before its halo.
TEST_F(TrayFixture, PartlyCoveredAndLargeTemplates) {
    RgbaImage glyph{5, 5, std::vector<std::uint8_t>(5 * 5 * 4, 0)};
    // The middle pixel of the five by five, at x 2 and y 2, about half covered.
    glyph.rgba[(2 * 5 + 2) * 4 + 3] = 128;
    const RgbaImage out = template_with_halo(glyph);
    const std::size_t r = halo_width(glyph);
    // Both positions are moved by the halo's margin r. `beside` is one pixel to the right, where
    // the glyph has no coverage and only the halo shows.
    const std::uint8_t* centre = &out.rgba[((2 + r) * out.width + 2 + r) * 4];
    const std::uint8_t* beside = &out.rgba[((2 + r) * out.width + 3 + r) * 4];
    EXPECT_EQ((std::array<int, 4>{beside[0], beside[1], beside[2], beside[3]}),
              (std::array<int, 4>{kHaloGrey, kHaloGrey, kHaloGrey, 128}))
        << "the halo is as covered as the glyph it surrounds";
    // Painting 128 over 128 leaves 128 + 128 * (1 - 128 / 255), about 191.7, which rounds to 192.
    EXPECT_EQ(centre[3], 192) << "the glyph over its halo";
    // Of that coverage the halo supplies about 64 parts in 192 and the black glyph the rest, so
    // the grey falls to about a third of kHaloGrey, below the half tested.
    EXPECT_LT(centre[0], kHaloGrey / 2) << "darker than the halo";

    GtkTrayHost tray;
    TrayIconSpec desc = tray_desc();
    desc.icon = black_glyph(1024);
    ASSERT_TRUE(tray.add(std::move(desc), app).ok());
}

TEST_F(TrayFixture, MenuChoicesReachTheHandlerWithTheApplication) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.start()) << watcher.error();
    GtkTrayHost tray;
    ASSERT_TRUE(tray.add(tray_desc(), app).ok());
    // The widget stays the tray's: it is used here without taking a reference.
    GtkWidget* shell = tray.menu_widget("main");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(describe_gtk_menu(shell),
              "tray_show Plumeboard 열기\n[x] tray_widget 바탕화면 달력 위젯\n---\ntray_quit 종료\n");

    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    // Index 3 is tray_quit, as the separator counts as a child. Activation runs the handler before
    // it returns, so `chosen` can be read without running the context.
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(children, 3)));
    g_list_free(children);
    EXPECT_EQ(chosen, std::vector<std::string>{"tray_quit"});
    EXPECT_TRUE(handle_was_ours);

    // Once the application is gone a choice reaches nobody.
    app = AppHandle();
    // Both of the fixture's references have to go, the handle's above and this one. The menu
    // widget is still there, so the entry can be activated although the application is not.
    core.reset();
    chosen.clear();
    children = gtk_container_get_children(GTK_CONTAINER(shell));
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(children, 0)));
    g_list_free(children);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(TrayFixture, BadIconsAndRepeatedIdsAreRefused) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.start()) << watcher.error();
    GtkTrayHost tray;

    auto empty = tray_desc();
    empty.icon = {};
    EXPECT_EQ(tray.add(empty, app).error(), "tray icon: the image is empty");
    auto short_pixels = tray_desc();
    // One byte short, 30975 where 88 * 88 * 4 = 30976 are needed, so a check of the width and
    // height alone would let it through.
    short_pixels.icon.rgba.pop_back();
    EXPECT_EQ(tray.add(short_pixels, app).error(), "tray icon: the image's pixels do not match its size");
    // A refused icon leaves nothing behind, so the same id can be added next.
    EXPECT_EQ(tray.size(), 0u);

    ASSERT_TRUE(tray.add(tray_desc(), app).ok());
    EXPECT_EQ(tray.add(tray_desc(), app).error(), "tray icon `main` exists already");
    // An icon without a menu still gets one (empty), which the indicator needs.
    auto bare = tray_desc("second");
    bare.menu = nullptr;
    ASSERT_TRUE(tray.add(bare, app).ok());
    EXPECT_EQ(describe_gtk_menu(tray.menu_widget("second")), "");
    EXPECT_EQ(tray.size(), 2u);
}

// Field 22 of /proc/<pid>/stat, the process's start in clock ticks.
std::string start_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The program's name, field 2, stands in parentheses and may itself hold spaces or a `)`, so
    // counting starts after the last one. What follows is field 3, and the loop's twentieth read
    // leaves field 22.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) rest >> field;
    return field;
}

// A child that lives until the pipe's write end closes.
struct LiveChild {
    // A failed pipe or fork leaves `pid` at -1, which the test asserts against before using it.
    LiveChild() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[1]);
            // The child has closed its own copy of the write end; with it open, the read would
            // never see the end of the pipe. It leaves by _exit, so none of the test program's
            // exit handlers run twice.
            char c;
            (void)!::read(fds[0], &c, 1);
            ::_exit(0);
        }
        ::close(fds[0]);
        hold = fds[1];
    }
    ~LiveChild() {
        // Closing comes before waiting: the child ends only when the pipe does, so the other order
        // would wait forever.
        if (hold >= 0) ::close(hold);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    int hold = -1;
};

// Which left folders a start sweeps: those whose owner has ended, by pid or
// by a pid that a later process now has; never a live run's, one it cannot
// tell, another namespace's, another name's or a link.
TEST(TraySweep, RemovesOnlyTheFoldersOfRunsThatEnded) {
    namespace fs = std::filesystem;
    pb::testing::TempDir tmp("pb-tray-sweep");
    LiveChild live;
    ASSERT_GT(live.pid, 0);
    const std::string start = start_of(live.pid);
    ASSERT_FALSE(start.empty());
    pid_t ended = ::fork();
    // Left by _exit at once and then reaped below. Until it is reaped, an ended child still has
    // its entry under /proc and its pid would look taken.
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::uint64_t ns = pb::this_run().pid_namespace;
    ASSERT_NE(ns, 0u);
    const std::uint64_t began = std::stoull(start);
    // The stamp a run would leave: its pid, its start time and its pid namespace, as one line.
    const auto stamp = [](long pid, std::uint64_t at, std::uint64_t in) {
        return pb::format_run_stamp({pid, at, in}) + "\n";
    };
    // Pid, start and namespace are judged together. The reused case has a live pid but another
    // start: with a real start of 5000 it is stamped 50001, so the owner must be an earlier
    // process. A start of 0 cannot be compared, and a pid from another namespace says nothing
    // here, so both folders stay even though the latter's pid has ended.
    const struct {
        const char* name;
        std::optional<std::string> owner;
        bool swept;
    } cases[] = {
        {"pb-tray-live", stamp(live.pid, began, ns), false},
        {"pb-tray-reused", stamp(live.pid, began * 10 + 1, ns), true},
        {"pb-tray-ended", stamp(ended, began, ns), true},
        {"pb-tray-unknown-start", stamp(live.pid, 0, ns), false},
        {"pb-tray-other-namespace", stamp(ended, began, ns + 1), false},
        {"pb-tray-unnamed", std::nullopt, false},
        {"pb-tray-garbled", "x y z\n", false},
        {"other-ended", stamp(ended, began, ns), false},
    };
    for (const auto& c : cases) {
        fs::create_directory(tmp.path() / c.name);
        // Without an owner the folder is left empty, which is not the same case as an owner file
        // that cannot be parsed.
        if (c.owner) std::ofstream(tmp.path() / c.name / "owner") << *c.owner;
    }
    fs::create_directory(tmp.path() / "target");
    // This stamp alone would have the folder swept. Its name does not match but the link's does,
    // so the owner file survives only if the sweep does not follow the link.
    std::ofstream(tmp.path() / "target" / "owner") << stamp(ended, began, ns);
    fs::create_directory_symlink(tmp.path() / "target", tmp.path() / "pb-tray-link");

    sweep_left_folders(tmp.path());
    for (const auto& c : cases) EXPECT_EQ(fs::exists(tmp.path() / c.name), !c.swept) << c.name;
    // Asks about the link itself, as fs::exists would follow it and answer for the target.
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "pb-tray-link"));
    EXPECT_TRUE(fs::exists(tmp.path() / "target" / "owner"));
}

}  // namespace
