#include "platform/shell/gtk/gtk_tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/boundary.hpp"
#include "core/dead_run.hpp"
#include "core/diagnostics.hpp"
#include "core/runtime_library.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"

namespace pb::shell::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// Each run's icon folder holds a file naming its maker, the run's stamp
// (core/dead_run.hpp). A later run removes the folders of runs that no longer
// run (ended by a kill or with their display); a folder without the file, or
// of another pid namespace, is never touched.
constexpr const char* kFolderPrefix = "pb-tray-";
constexpr const char* kOwnerFile = "owner";

// Names this run in the fresh `folder`. A plain write, not the atomic
// replace with its sync: a folder killed before its owner is named stays
// behind for good, so the window between the two must be as short as it can.
bool write_owner(const std::filesystem::path& folder) {
    const std::string owner = format_run_stamp(this_run()) + "\n";
    const int fd =
        ::open((folder / kOwnerFile).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool whole = ::write(fd, owner.data(), owner.size()) == static_cast<ssize_t>(owner.size());
    return ::close(fd) == 0 && whole;
}

// The owner file's text, read without following a link; nothing when it is
// not a small regular file.
std::optional<std::string> read_owner(const std::filesystem::path& folder) {
    const int fd = ::open((folder / kOwnerFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// Whether the run that made `folder` has ended.
bool left_by_ended_run(const std::filesystem::path& folder) {
    const auto text = read_owner(folder);
    if (!text || !text->ends_with('\n')) return false;
    return left_by_dead_run(std::string_view(*text).substr(0, text->size() - 1));
}

// The folders this process made and has not removed yet.
std::mutex& own_folders_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::vector<std::filesystem::path>& own_folders() {
    static auto* folders = new std::vector<std::filesystem::path>();
    return *folders;
}

}  // namespace

void sweep_left_folders(const std::filesystem::path& tmp) {
    std::error_code ec;
    std::filesystem::directory_iterator it(tmp, std::filesystem::directory_options::skip_permission_denied,
                                           ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path folder = it->path();
        if (!folder.filename().string().starts_with(kFolderPrefix)) continue;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (!left_by_ended_run(folder)) continue;
        std::error_code removed;
        std::filesystem::remove_all(folder, removed);
    }
}

namespace {

// Indicator ids and icon file names: letters, digits, '-' and '_' only.
std::string safe_name(const std::string& id) {
    std::string out;
    for (char c : id)
        out.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_');
    return out.empty() ? std::string("tray") : out;
}

Status check_size(const RgbaImage& image) {
    const std::uint64_t bytes = std::uint64_t{image.width} * image.height * 4;
    if (image.width == 0 || image.height == 0) return Err{"tray icon: the image is empty"};
    if (image.width > 4096 || image.height > 4096 || bytes != image.rgba.size())
        return Err{"tray icon: the image's pixels do not match its size"};
    return {};
}

// Panels draw icons at 16 to 48 pixels: a larger template is scaled down to
// this first, which bounds the halo's work.
constexpr std::uint32_t kLargestTemplate = 128;

// `image` scaled to fit `side` pixels (as it is when it fits already).
RgbaImage at_most(const RgbaImage& image, std::uint32_t side) {
    if (image.width <= side && image.height <= side) return image;
    const double scale = static_cast<double>(side) / std::max(image.width, image.height);
    const int w = std::max(1, static_cast<int>(std::lround(image.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(image.height * scale)));
    GdkPixbuf* source = gdk_pixbuf_new_from_data(
        image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, w, h, GDK_INTERP_BILINEAR);
    g_object_unref(source);
    RgbaImage out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)};
    const guchar* pixels = gdk_pixbuf_read_pixels(scaled);
    const int stride = gdk_pixbuf_get_rowstride(scaled);
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(w) * 4,
                    out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4);
    g_object_unref(scaled);
    return out;
}

Status write_text(const std::string& text, const std::filesystem::path& path) {
    GError* error = nullptr;
    if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
        std::string message =
            std::string("tray icon: cannot write the image: ") + (error ? error->message : "");
        g_clear_error(&error);
        return Err{std::move(message)};
    }
    return {};
}

Status write_png(const RgbaImage& image, const std::filesystem::path& path) {
    PB_TRY(check_size(image));
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr);
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        std::string text = std::string("tray icon: cannot write the image: ") + (error ? error->message : "");
        g_clear_error(&error);
        return Err{std::move(text)};
    }
    return {};
}

}  // namespace

std::uint32_t halo_width(const RgbaImage& image) {
    // Over two pixels once a host draws the picture at panel size (a sixth
    // to a quarter of it), so that a whole pixel of it shows all round
    // between the edges that scaling blends.
    return std::max<std::uint32_t>(1, (std::max(image.width, image.height) + 3) / 6);
}

RgbaImage template_with_halo(const RgbaImage& image) {
    const std::uint32_t r = halo_width(image);
    const std::int64_t w = image.width, h = image.height, ow = w + 2 * r, oh = h + 2 * r;
    const auto alpha = [&](std::int64_t x, std::int64_t y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return image.rgba[static_cast<std::size_t>((y * w + x) * 4 + 3)];
    };
    // The halo's coverage: the glyph's alpha widened by a disc of radius r.
    std::vector<std::pair<int, int>> disc;
    const int ri = static_cast<int>(r);
    for (int dy = -ri; dy <= ri; ++dy)
        for (int dx = -ri; dx <= ri; ++dx)
            if (dx * dx + dy * dy <= ri * ri) disc.emplace_back(dx, dy);
    RgbaImage out{static_cast<std::uint32_t>(ow), static_cast<std::uint32_t>(oh),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(ow * oh * 4), 0)};
    for (std::int64_t y = 0; y < oh; ++y)
        for (std::int64_t x = 0; x < ow; ++x) {
            const std::int64_t gx = x - r, gy = y - r;
            int halo = 0;
            for (const auto& [dx, dy] : disc) {
                halo = std::max(halo, alpha(gx + dx, gy + dy));
                if (halo == 255) break;
            }
            const double a = alpha(gx, gy) / 255.0, ha = halo / 255.0;
            // The black glyph over the grey halo.
            const double coverage = a + ha * (1 - a);
            std::uint8_t* px = &out.rgba[static_cast<std::size_t>((y * ow + x) * 4)];
            if (coverage <= 0) continue;
            const double grey = kHaloGrey * ha * (1 - a) / coverage;
            px[0] = px[1] = px[2] = static_cast<std::uint8_t>(std::lround(grey));
            px[3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
        }
    return out;
}

std::string template_as_symbolic_svg(const RgbaImage& image) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(image.width) +
                      "\" height=\"" + std::to_string(image.height) + "\" viewBox=\"0 0 " +
                      std::to_string(image.width) + " " + std::to_string(image.height) + "\">\n";
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint32_t x = 0;
        while (x < image.width) {
            const auto a = [&](std::uint32_t at) {
                return image.rgba[(std::size_t{y} * image.width + at) * 4 + 3];
            };
            const std::uint8_t run = a(x);
            std::uint32_t end = x + 1;
            while (end < image.width && a(end) == run) ++end;
            if (run != 0) {
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                       std::to_string(end - x) + "\" height=\"1\" fill=\"#000\"";
                if (run != 255) svg += " fill-opacity=\"" + std::to_string(run / 255.0).substr(0, 5) + "\"";
                svg += "/>\n";
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

namespace {

class EmptyMenu final : public Menu {
public:
    Result<std::vector<std::shared_ptr<MenuEntry>>> items() const override {
        return std::vector<std::shared_ptr<MenuEntry>>{};
    }
    Status append(std::shared_ptr<MenuEntry>) override {
        return Err{"menu: the empty tray menu takes no entries"};
    }
};

// libayatana-appindicator, and the libraries it brings (dbusmenu, ido), are
// loaded when the first tray icon is made rather than at the program's
// start. The slots have the types of the header's functions.
struct IndicatorApi {
    decltype(&::app_indicator_get_type) get_type = nullptr;
    decltype(&::app_indicator_new_with_path) new_with_path = nullptr;
    decltype(&::app_indicator_set_title) set_title = nullptr;
    decltype(&::app_indicator_set_label) set_label = nullptr;
    decltype(&::app_indicator_set_menu) set_menu = nullptr;
    decltype(&::app_indicator_set_status) set_status = nullptr;
};

Result<IndicatorApi> load_indicator_api() {
    const auto failed = [](const std::string& why) { return Err{"tray icon: " + why}; };
    auto library = RuntimeLibrary::open(PB_APPINDICATOR_SONAME);
    if (!library.ok()) return failed(library.error());
    IndicatorApi api;
    for (const Status& bound : {library->bind(api.get_type, "app_indicator_get_type"),
                                library->bind(api.new_with_path, "app_indicator_new_with_path"),
                                library->bind(api.set_title, "app_indicator_set_title"),
                                library->bind(api.set_label, "app_indicator_set_label"),
                                library->bind(api.set_menu, "app_indicator_set_menu"),
                                library->bind(api.set_status, "app_indicator_set_status")}) {
        if (!bound.ok()) return failed(bound.error());
    }
    // Without a watcher an indicator falls back, after a moment, to a
    // GtkStatusIcon, whose making crashes now and then (in the library's walk
    // of the icon theme's search path). The icon waits for a watcher instead;
    // the class stays referenced, and so changed, for the program's life.
    auto* klass = static_cast<AppIndicatorClass*>(g_type_class_ref(api.get_type()));
    klass->fallback = nullptr;
    klass->unfallback = nullptr;
    return api;
}

// Loaded once, on the GTK thread, with the first icon.
Result<const IndicatorApi*> indicator_api() {
    static const Result<IndicatorApi> loaded = load_indicator_api();
    if (!loaded.ok()) return Err{loaded.error()};
    return &*loaded;
}

struct Icon {
    std::string id;
    const IndicatorApi* api = nullptr;
    AppIndicator* indicator = nullptr;
    std::unique_ptr<GtkMenuView> menu;
    guint retry = 0;  // the connection check's timeout source
    int retries_left = 0;
    bool checked = false;  // whether the checks ran (they run with the first watcher only)
    // A replaced indicator and its menu server, until each is finalised:
    // they hold the item's object paths on the connection, which the new
    // indicator can export only then. `remake` makes it once both have gone.
    GObject* leaving[2] = {nullptr, nullptr};
    guint remake = 0;
    std::string indicator_id, icon_name, icon_dir, title, label;
};

AppIndicator* make_indicator(const Icon& icon) {
    const IndicatorApi& api = *icon.api;
    AppIndicator* indicator =
        api.new_with_path(icon.indicator_id.c_str(), icon.icon_name.c_str(),
                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon.icon_dir.c_str());
    if (!icon.title.empty()) api.set_title(indicator, icon.title.c_str());
    if (!icon.label.empty()) api.set_label(indicator, icon.label.c_str(), "");
    api.set_menu(indicator, GTK_MENU(icon.menu->widget()));
    api.set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return indicator;
}

constexpr guint kConnectCheckMs = 500;
constexpr int kConnectChecks = 20;

gboolean remake_indicator(gpointer data) {
    pb::boundary_call({"gtk", "tray icon remake"}, [&] {
        auto* icon = static_cast<Icon*>(data);
        icon->remake = 0;
        icon->indicator = make_indicator(*icon);
    });
    return G_SOURCE_REMOVE;
}

void on_leaving_gone(gpointer data, GObject* gone) {
    auto* icon = static_cast<Icon*>(data);
    for (GObject*& slot : icon->leaving)
        if (slot == gone) slot = nullptr;
    if (!icon->leaving[0] && !icon->leaving[1] && !icon->remake)
        icon->remake = g_idle_add(remake_indicator, icon);
}

// Lets the icon's indicator go; a fresh one is made once it and its menu
// server are finalised (whatever still holds them, such as a call of theirs
// in flight), never beside them on the same connection.
void replace_indicator(Icon& icon) {
    AppIndicator* old = std::exchange(icon.indicator, nullptr);
    icon.api->set_status(old, APP_INDICATOR_STATUS_PASSIVE);
    GObject* server = nullptr;
    g_object_get(old, "dbus-menu-server", &server, nullptr);
    icon.leaving[0] = G_OBJECT(old);
    icon.leaving[1] = server;
    g_object_weak_ref(G_OBJECT(old), on_leaving_gone, &icon);
    if (server) {
        g_object_weak_ref(server, on_leaving_gone, &icon);
        g_object_unref(server);
    }
    g_object_unref(old);
}

// Drops the weak references of an icon that goes before its replaced
// indicator does.
void forget_leaving(Icon& icon) {
    for (GObject*& slot : icon.leaving)
        if (slot) g_object_weak_unref(std::exchange(slot, nullptr), on_leaving_gone, &icon);
    if (icon.remake) g_source_remove(std::exchange(icon.remake, 0));
}

// The indicator learns of the watcher and of its own bus connection by two
// asynchronous paths; when the watcher's arrival is seen first, it gives up
// on the watcher for good and the item never registers. So with the first
// watcher an icon sees (there at its start, or come later), an indicator
// still unconnected at a check is replaced by a fresh one. A watcher that
// takes the name later (the panel restarted) the indicator follows itself.
gboolean recheck_connection(gpointer data) {
    return pb::boundary_call({"gtk", "tray connection check"}, gboolean{G_SOURCE_REMOVE}, [&] {
        auto* icon = static_cast<Icon*>(data);
        // While the last replacement is under way, nothing is connected.
        gboolean connected = FALSE;
        if (icon->indicator) g_object_get(icon->indicator, "connected", &connected, nullptr);
        if (connected || --icon->retries_left <= 0) {
            icon->retry = 0;
            return gboolean{G_SOURCE_REMOVE};
        }
        if (icon->indicator) replace_indicator(*icon);
        return gboolean{G_SOURCE_CONTINUE};
    });
}

void start_connection_checks(Icon& icon) {
    if (icon.checked) return;
    icon.checked = true;
    icon.retries_left = kConnectChecks;
    if (!icon.retry) icon.retry = g_timeout_add(kConnectCheckMs, recheck_connection, &icon);
}

void stop_connection_checks(Icon& icon) {
    if (icon.retry) g_source_remove(icon.retry);
    icon.retry = 0;
}

}  // namespace

struct GtkTrayHost::Impl {
    // The session bus, held for as long as indicators use it: the indicator
    // fetches the shared connection asynchronously, and a shared connection
    // whose last reference is dropped meanwhile can reach it half finalised.
    GDBusConnection* bus = nullptr;
    std::filesystem::path icon_dir;
    bool own_dir = false;
    std::vector<std::unique_ptr<Icon>> icons;
    std::size_t next_file = 0;
    // Follows the watcher's name: a tray host may start after the program,
    // stop and start again. Without one the icons wait, unseen.
    guint watch = 0;
    bool watcher_present = false;

    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        pb::boundary_call({"gtk", "tray watcher appeared"}, [&] {
            auto* self = static_cast<Impl*>(data);
            self->watcher_present = true;
            for (auto& icon : self->icons) start_connection_checks(*icon);
        });
    }
    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
        pb::boundary_call({"gtk", "tray watcher vanished"}, [&] {
            auto* self = static_cast<Impl*>(data);
            self->watcher_present = false;
            for (auto& icon : self->icons) stop_connection_checks(*icon);
        });
    }

    ~Impl() {
        if (watch) g_bus_unwatch_name(watch);
        for (auto& icon : icons) {
            stop_connection_checks(*icon);
            forget_leaving(*icon);
            if (icon->indicator) {
                icon->api->set_status(icon->indicator, APP_INDICATOR_STATUS_PASSIVE);
                g_object_unref(icon->indicator);
            }
            icon->menu.reset();
        }
        if (own_dir) {
            std::lock_guard lock(own_folders_mutex());
            std::erase(own_folders(), icon_dir);
            std::error_code ec;
            std::filesystem::remove_all(icon_dir, ec);
        }
        if (bus) g_object_unref(bus);
    }
};

void remove_tray_folders_now() {
    std::lock_guard lock(own_folders_mutex());
    for (const auto& folder : own_folders()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    own_folders().clear();
}

GtkTrayHost::GtkTrayHost(std::filesystem::path icon_dir) : m_impl(std::make_unique<Impl>()) {
    m_impl->icon_dir = std::move(icon_dir);
    if (m_impl->icon_dir.empty()) sweep_left_folders(g_get_tmp_dir());
}

GtkTrayHost::~GtkTrayHost() = default;

Status GtkTrayHost::add(TrayIconSpec desc, AppHandle app) {
    if (!m_impl->bus) {
        GError* error = nullptr;
        m_impl->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!m_impl->bus) {
            std::string text =
                std::string("tray icon unavailable: no session bus (") + (error ? error->message : "") + ")";
            g_clear_error(&error);
            return Err{std::move(text)};
        }
        m_impl->watch = g_bus_watch_name_on_connection(
            m_impl->bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &Impl::on_watcher_appeared,
            &Impl::on_watcher_vanished, m_impl.get(), nullptr);
    }
    PB_TRY_ASSIGN(const IndicatorApi* api, indicator_api());
    for (const auto& icon : m_impl->icons)
        if (icon->id == desc.id) return Err{"tray icon `" + desc.id + "` exists already"};

    if (m_impl->icon_dir.empty()) {
        GError* error = nullptr;
        gchar* dir = g_dir_make_tmp((std::string(kFolderPrefix) + "XXXXXX").c_str(), &error);
        if (!dir) {
            std::string text =
                std::string("tray icon: no directory for the image: ") + (error ? error->message : "");
            g_clear_error(&error);
            return Err{std::move(text)};
        }
        m_impl->icon_dir = dir;
        m_impl->own_dir = true;
        g_free(dir);
        {
            std::lock_guard lock(own_folders_mutex());
            own_folders().push_back(m_impl->icon_dir);
        }
        if (!write_owner(m_impl->icon_dir)) diag::report("gtk", "tray folder", "cannot write its owner file");
    }
    // A fresh file name per icon: the indicator's host may cache by name.
    const std::string stem = safe_name(desc.id) + "-" + std::to_string(m_impl->next_file++);
    PB_TRY(check_size(desc.icon));
    if (desc.icon_as_template) {
        const RgbaImage glyph = at_most(desc.icon, kLargestTemplate);
        PB_TRY(write_png(template_with_halo(glyph), m_impl->icon_dir / (stem + ".png")));
        PB_TRY(write_text(template_as_symbolic_svg(glyph), m_impl->icon_dir / (stem + "-symbolic.svg")));
    } else {
        PB_TRY(write_png(desc.icon, m_impl->icon_dir / (stem + ".png")));
    }

    Icon icon;
    icon.id = desc.id;
    icon.api = api;
    WeakAppHandle weak = app.weak();
    auto on_menu_event = desc.on_menu_event;
    MenuItemHandler handler = [weak, on_menu_event](const std::string& item_id) {
        if (!on_menu_event) return;
        if (auto handle = weak.lock()) on_menu_event(*handle, item_id);
    };
    // The indicator shows nothing without a menu, so an icon without one gets
    // an empty menu.
    static const EmptyMenu empty;
    PB_TRY_ASSIGN(icon.menu, GtkMenuView::build(desc.menu ? static_cast<const MenuList&>(*desc.menu) : empty,
                                                std::move(handler)));

    icon.indicator_id = safe_name(desc.id);
    icon.icon_name = stem;
    icon.icon_dir = m_impl->icon_dir.string();
    // A host shows the title (as the tooltip, in its list of items, to screen
    // readers); without one given it is the product's name, not the
    // program's id the indicator would show.
    icon.title = desc.title.empty() ? app.context().product_name : desc.title;
    icon.label = desc.title;
    icon.indicator = make_indicator(icon);
    auto held = std::make_unique<Icon>(std::move(icon));
    if (m_impl->watcher_present) start_connection_checks(*held);
    m_impl->icons.push_back(std::move(held));
    return {};
}

std::size_t GtkTrayHost::size() const {
    return m_impl->icons.size();
}

GtkWidget* GtkTrayHost::menu_widget(const std::string& id) const {
    for (const auto& icon : m_impl->icons)
        if (icon->id == id) return icon->menu ? icon->menu->widget() : nullptr;
    return nullptr;
}

}  // namespace pb::shell::gtk
