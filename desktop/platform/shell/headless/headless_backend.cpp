#include "platform/shell/headless/headless_backend.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "core/async.hpp"
#include "core/json/writer.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/shell/headless/headless_menu.hpp"
#include "platform/shell/runtime/runtime.hpp"

namespace pb::shell::headless {
namespace {

Err failed(const std::string& op) {
    return Err{"headless: " + op + " failed"};
}

std::uint32_t physical(double logical, double scale) {
    const double v = std::trunc(logical * scale);
    if (!(v >= 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

// Positions come from outside (the driver's monitors and moves), so sums
// saturate at the ends of the coordinate range instead of overflowing.
std::int32_t offset(std::int32_t base, std::int64_t by) {
    const std::int64_t v = std::int64_t{base} + by;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The coordinate that centres `part` within `total` pixels starting at `origin`.
std::int32_t centred(std::int32_t origin, std::uint32_t total, std::uint32_t part) {
    return offset(origin, total > part ? (total - part) / 2 : 0);
}

bool contains(const Monitor& m, std::int64_t x, std::int64_t y) {
    return m.position.x <= x && x < std::int64_t{m.position.x} + m.size.width && m.position.y <= y &&
           y < std::int64_t{m.position.y} + m.size.height;
}

class HeadlessCore;

class HeadlessWindow final : public Window {
public:
    HeadlessWindow(HeadlessBackend& backend, std::weak_ptr<HeadlessCore> core, const WindowOptions& options);

    Status show_impl() override {
        return op("show", [&] { m_visible = true; });
    }
    Status hide_impl() override {
        return op("hide", [&] { m_visible = false; });
    }
    Status unminimize_impl() override {
        return op("unminimize", [&] { m_minimized = false; });
    }
    Status set_focus_impl() override {
        return op("set_focus", [&] {
            if (m_visible && !m_minimized) m_focused = true;
        });
    }
    Status destroy_impl() override;
    Status center_impl() override;
    Status set_always_below_impl(bool below) override {
        PB_TRY(check("set_always_below"));
        {
            std::lock_guard lock(m_mutex);
            m_always_below = below;
        }
        record_op("set_always_below", [&](json::Writer& w) { w.key("below").boolean(below); });
        return {};
    }
    Status set_inner_size_impl(PhysicalSize size) override;
    Status set_outer_position_impl(PhysicalPosition position) override {
        PB_TRY(check("set_outer_position"));
        {
            std::lock_guard lock(m_mutex);
            m_position = position;
        }
        record_op("set_outer_position",
                  [&](json::Writer& w) { w.key("x").integer(position.x).key("y").integer(position.y); });
        return {};
    }
    Status start_dragging_impl() override {
        return op("start_dragging", [] {});
    }

    Result<PhysicalSize> inner_size_impl() const override {
        PB_TRY(check("inner_size"));
        std::lock_guard lock(m_mutex);
        return m_inner;
    }
    Result<PhysicalPosition> inner_position_impl() const override {
        PB_TRY(check("inner_position"));
        std::lock_guard lock(m_mutex);
        return PhysicalPosition{m_position.x, offset(m_position.y, title_bar())};
    }
    Result<PhysicalPosition> outer_position_impl() const override {
        PB_TRY(check("outer_position"));
        std::lock_guard lock(m_mutex);
        return m_position;
    }
    Result<PhysicalSize> outer_size_impl() const override {
        PB_TRY(check("outer_size"));
        std::lock_guard lock(m_mutex);
        return outer();
    }
    Result<double> scale_factor_impl() const override {
        PB_TRY(check("scale_factor"));
        std::lock_guard lock(m_mutex);
        return m_scale;
    }
    Result<std::optional<Monitor>> current_monitor_impl() const override;
    Result<std::optional<Monitor>> primary_monitor_impl() const override {
        PB_TRY(check("primary_monitor"));
        auto ms = m_backend.monitors();
        if (ms.empty()) return std::optional<Monitor>{};
        return std::optional<Monitor>{ms.front()};
    }
    Result<std::vector<Monitor>> available_monitors_impl() const override {
        PB_TRY(check("available_monitors"));
        return m_backend.monitors();
    }
    Result<CursorPosition> cursor_position_impl() const override {
        PB_TRY(check("cursor_position"));
        auto c = m_backend.cursor();
        if (!c) return Err{"headless: no pointer"};
        return *c;
    }
    Result<bool> is_visible_impl() const override {
        PB_TRY(check("is_visible"));
        std::lock_guard lock(m_mutex);
        return m_visible;
    }
    Result<bool> is_minimized_impl() const override {
        PB_TRY(check("is_minimized"));
        std::lock_guard lock(m_mutex);
        return m_minimized;
    }
    Result<bool> is_focused_impl() const override {
        PB_TRY(check("is_focused"));
        std::lock_guard lock(m_mutex);
        return m_focused;
    }
    Result<std::string> title_impl() const override {
        PB_TRY(check("title"));
        std::lock_guard lock(m_mutex);
        return m_title;
    }

    Status eval_impl(const std::string& script) override {
        PB_TRY(check("eval"));
        if (m_backend.failing("eval")) return failed("eval");
        json::Writer w;
        w.begin_object().key("eval").string(script).key("webview").string(label()).end_object();
        m_backend.record(std::move(w).take());
        return {};
    }
    Status reload_impl() override {
        return op("reload", [] {});
    }
    Status set_zoom_impl(double factor) override {
        PB_TRY(check("set_zoom"));
        {
            std::lock_guard lock(m_mutex);
            m_zoom = factor;
        }
        record_op("set_zoom", [&](json::Writer& w) { w.key("zoom").number(factor); });
        return {};
    }
    Result<std::string> url_impl() const override {
        PB_TRY(check("url"));
        std::lock_guard lock(m_mutex);
        return m_url;
    }

    // Backend-side helpers.
    void moved_by_user(PhysicalPosition p) {
        std::lock_guard lock(m_mutex);
        m_position = p;
    }
    void set_url(std::string u) {
        std::lock_guard lock(m_mutex);
        m_url = std::move(u);
    }
    double zoom() const {
        std::lock_guard lock(m_mutex);
        return m_zoom;
    }
    Status check(const std::string& name) const {
        if (m_backend.failing("window." + name)) return failed("window." + name);
        if (m_backend.failing("window." + label() + "." + name))
            return failed("window." + label() + "." + name);
        return {};
    }
    void record_op(const std::string& name, const std::function<void(json::Writer&)>& extra = {}) const {
        json::Writer w;
        w.begin_object().key("window").string(label()).key("op").string(name);
        if (extra) extra(w);
        w.end_object();
        m_backend.record(std::move(w).take());
    }

private:
    template <class F>
    Status op(const std::string& name, F&& change) {
        PB_TRY(check(name));
        {
            std::lock_guard lock(m_mutex);
            change();
        }
        record_op(name);
        return {};
    }
    std::uint32_t title_bar() const { return m_decorations ? physical(28, m_scale) : 0; }
    PhysicalSize outer() const {
        const std::uint64_t height = std::uint64_t{m_inner.height} + title_bar();
        return {m_inner.width, static_cast<std::uint32_t>(std::min<std::uint64_t>(height, UINT32_MAX))};
    }

    HeadlessBackend& m_backend;
    std::weak_ptr<HeadlessCore> m_core;
    mutable std::mutex m_mutex;
    std::string m_title;
    std::string m_url;
    double m_scale = 1.0;
    PhysicalSize m_inner;
    PhysicalSize m_min_inner;
    PhysicalPosition m_position;
    bool m_decorations = true;
    bool m_visible = true;
    bool m_minimized = false;
    bool m_focused = false;
    bool m_always_below = false;
    double m_zoom = 1.0;
};

class HeadlessMenuFactory final : public MenuFactory {
public:
    HeadlessMenuFactory(HeadlessBackend& backend, std::string product)
        : m_backend(backend), m_product(std::move(product)) {}

    FailCheck fail_check() {
        return [this](const std::string& op) -> Status {
            if (m_backend.failing(op)) return failed(op);
            return {};
        };
    }

    Result<std::shared_ptr<Menu>> default_menu() override {
        PB_TRY(fail_check()("menu.default"));
        auto menu = std::make_shared<HeadlessMenu>(fail_check());
        auto add_sub = [&](const std::string& title, std::vector<MenuNodeData> entries) {
            auto sub = std::make_shared<HeadlessMenuNode>(
                MenuNodeData{MenuEntryKind::Submenu, "", title, true, {}, false}, fail_check());
            for (auto& e : entries)
                (void)sub->append(std::make_shared<HeadlessMenuNode>(std::move(e), fail_check()));
            (void)menu->append(sub);
        };
        for (const auto& title : default_titles()) {
            if (title == "View")
                add_sub(title, {{MenuEntryKind::Item, "fullscreen", "Enter Full Screen", true, "Ctrl+Cmd+F",
                                 false}});
            else if (title == "Edit")
                add_sub(title, {{MenuEntryKind::Item, "undo", "Undo", true, "CmdOrCtrl+Z", false},
                                {MenuEntryKind::Item, "redo", "Redo", true, "CmdOrCtrl+Shift+Z", false}});
            else if (title == "Window")
                add_sub(title, {{MenuEntryKind::Item, "minimize", "Minimize", true, "CmdOrCtrl+M", false}});
            else if (title == m_product)
                add_sub(title,
                        {{MenuEntryKind::Item, "quit", "Quit " + m_product, true, "CmdOrCtrl+Q", false}});
            else
                add_sub(title, {});
        }
        return std::shared_ptr<Menu>(menu);
    }
    Result<std::shared_ptr<Menu>> menu() override {
        PB_TRY(fail_check()("menu.menu"));
        return std::shared_ptr<Menu>(std::make_shared<HeadlessMenu>(fail_check()));
    }
    Result<std::shared_ptr<MenuEntry>> item(const MenuItemSpec& desc) override {
        PB_TRY(fail_check()("menu.item"));
        PB_TRY(fail_check()("menu.item." + desc.id));
        return std::shared_ptr<MenuEntry>(std::make_shared<HeadlessMenuNode>(
            MenuNodeData{MenuEntryKind::Item, desc.id, desc.text, desc.enabled, desc.accelerator, false},
            fail_check()));
    }
    Result<std::shared_ptr<CheckMenuItem>> check_item(const MenuItemSpec& desc, bool checked) override {
        PB_TRY(fail_check()("menu.check_item"));
        PB_TRY(fail_check()("menu.check_item." + desc.id));
        return std::shared_ptr<CheckMenuItem>(std::make_shared<HeadlessMenuNode>(
            MenuNodeData{MenuEntryKind::Check, desc.id, desc.text, desc.enabled, desc.accelerator, checked},
            fail_check()));
    }
    Result<std::shared_ptr<MenuEntry>> separator() override {
        PB_TRY(fail_check()("menu.separator"));
        return std::shared_ptr<MenuEntry>(std::make_shared<HeadlessMenuNode>(
            MenuNodeData{MenuEntryKind::Separator, "", "", true, {}, false}, fail_check()));
    }
    Result<std::shared_ptr<Submenu>> submenu(const std::string& title, bool enabled) override {
        PB_TRY(fail_check()("menu.submenu"));
        return std::shared_ptr<Submenu>(std::make_shared<HeadlessMenuNode>(
            MenuNodeData{MenuEntryKind::Submenu, "", title, enabled, {}, false}, fail_check()));
    }
    Status set_app_menu(std::shared_ptr<Menu> menu) override {
        PB_TRY(fail_check()("menu.set_app_menu"));
        std::lock_guard lock(m_mutex);
        m_app_menu = std::move(menu);
        return {};
    }

    std::shared_ptr<Menu> app_menu() const {
        std::lock_guard lock(m_mutex);
        return m_app_menu;
    }

private:
    std::vector<std::string> default_titles() const {
        if (auto titles = m_backend.default_menu_titles()) return *titles;
        return {m_product, "File", "Edit", "View", "Window", "Help"};
    }

    HeadlessBackend& m_backend;
    std::string m_product;
    mutable std::mutex m_mutex;
    std::shared_ptr<Menu> m_app_menu;
};

class HeadlessDialogs final : public DialogService {
public:
    explicit HeadlessDialogs(HeadlessBackend& backend) : m_backend(backend) {}

    void show(MessageDialogSpec desc, std::function<void(DialogAnswer)> on_answer) override {
        json::Writer w;
        w.begin_object()
            .key("dialog")
            .begin_object()
            .key("title")
            .string(desc.title)
            .key("message")
            .string(desc.message);
        w.key("buttons").begin_array();
        for (const auto& b : desc.buttons) w.string(b);
        w.end_array().end_object().end_object();
        {
            std::lock_guard lock(m_mutex);
            m_open.push_back(DialogRecord{std::move(desc), std::move(on_answer)});
        }
        m_backend.record(std::move(w).take());
    }

    std::optional<DialogRecord> take() {
        std::lock_guard lock(m_mutex);
        if (m_open.empty()) return std::nullopt;
        DialogRecord d = std::move(m_open.front());
        m_open.pop_front();
        return d;
    }
    std::size_t open() const {
        std::lock_guard lock(m_mutex);
        return m_open.size();
    }

private:
    HeadlessBackend& m_backend;
    mutable std::mutex m_mutex;
    std::deque<DialogRecord> m_open;
};

class HeadlessOpener final : public Opener {
public:
    explicit HeadlessOpener(HeadlessBackend& backend) : m_backend(backend) {}
    Status open_url(const std::string& url) override {
        if (m_backend.failing("opener.open")) return failed("opener.open");
        json::Writer w;
        w.begin_object().key("open").string(url).end_object();
        m_backend.record(std::move(w).take());
        return {};
    }

private:
    HeadlessBackend& m_backend;
};

class HeadlessCore final : public AppCore, public std::enable_shared_from_this<HeadlessCore> {
public:
    HeadlessCore(HeadlessBackend& backend, AppContext context)
        : m_backend(backend),
          m_context(std::move(context)),
          m_menus(backend, m_context.product_name),
          m_dialogs(backend),
          m_opener(backend) {}

    const AppContext& context() const override { return m_context; }

    std::shared_ptr<Window> window(std::string_view label) override { return find(label); }
    std::shared_ptr<HeadlessWindow> find(std::string_view label) {
        std::lock_guard lock(m_mutex);
        for (const auto& w : m_windows)
            if (w->label() == label) return w;
        return nullptr;
    }
    std::vector<std::shared_ptr<Window>> windows() override {
        std::lock_guard lock(m_mutex);
        return {m_windows.begin(), m_windows.end()};
    }
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override {
        if (m_backend.failing("window.create")) return failed("window.create");
        if (m_backend.failing("window." + options.label + ".create"))
            return failed("window." + options.label + ".create");
        std::shared_ptr<HeadlessWindow> w;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& existing : m_windows)
                if (existing->label() == options.label)
                    return Err{"a window with the label `" + options.label + "` already exists"};
            w = std::make_shared<HeadlessWindow>(m_backend, weak_from_this(), options);
            m_windows.push_back(w);
        }
        json::Writer rec;
        rec.begin_object().key("window").string(options.label).key("op").string("create");
        rec.key("url").string(options.url).key("title").string(options.title);
        if (options.position) rec.key("x").integer(options.position->x).key("y").integer(options.position->y);
        rec.key("visible").boolean(options.visible).end_object();
        m_backend.record(std::move(rec).take());
        return std::shared_ptr<Window>(w);
    }
    void remove(const std::string& label) {
        std::lock_guard lock(m_mutex);
        m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                                       [&](const auto& w) { return w->label() == label; }),
                        m_windows.end());
    }

    Status emit_to(std::string_view label, const std::string& event, const std::string& payload) override {
        if (m_backend.failing("emit")) return failed("emit");
        if (find(label)) record_event(label, event, payload);
        return {};
    }
    Status emit_all(const std::string& event, const std::string& payload) override {
        if (m_backend.failing("emit")) return failed("emit");
        for (const auto& w : windows()) record_event(w->label(), event, payload);
        return {};
    }
    void record_event(std::string_view label, const std::string& event, const std::string& payload) {
        json::Writer w;
        w.begin_object()
            .key("event")
            .string(event)
            .key("webview")
            .string(label)
            .key("payload")
            .raw(payload)
            .end_object();
        m_backend.record(std::move(w).take());
    }

    MenuFactory& menus() override { return m_menus; }
    HeadlessMenuFactory& headless_menus() { return m_menus; }

    Result<RgbaImage> decode_image(const std::vector<unsigned char>& bytes) override {
        if (m_backend.failing("image.decode")) return failed("image.decode");
        // The stand-in reads only the PNG header: it needs the size, not the pixels.
        static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (bytes.size() < 24 || !std::equal(kSig, kSig + 8, bytes.begin()) ||
            !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
            return Err{"the image is not a PNG"};
        auto be32 = [&](std::size_t at) {
            return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                   (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        };
        RgbaImage img;
        img.width = be32(16);
        img.height = be32(20);
        if (img.width == 0 || img.height == 0 || img.width > 4096 || img.height > 4096)
            return Err{"the PNG has an unsupported size"};
        img.rgba.assign(std::size_t{img.width} * img.height * 4, 0);
        return img;
    }
    Status add_tray_icon(TrayIconSpec desc) override {
        if (m_backend.failing("tray.create")) return failed("tray.create");
        json::Writer w;
        w.begin_object().key("tray").string(desc.id).key("op").string("create").end_object();
        {
            std::lock_guard lock(m_mutex);
            m_trays.push_back(std::move(desc));
        }
        m_backend.record(std::move(w).take());
        return {};
    }
    std::vector<TrayIconSpec> trays() const {
        std::lock_guard lock(m_mutex);
        return m_trays;
    }

    DialogService& dialogs() override { return m_dialogs; }
    HeadlessDialogs& headless_dialogs() { return m_dialogs; }
    Opener& opener() override { return m_opener; }

    Result<std::filesystem::path> app_data_dir() override {
        if (m_backend.failing("app_data_dir")) return failed("app_data_dir");
        if (auto dir = m_backend.app_data_dir_override()) return *dir;
        PB_TRY_ASSIGN(auto layout,
                      foundation::storage_layout_from_environment(foundation::process_environment()));
        return layout.data_dir();
    }

protected:
    // The headless loop looks for the exit request after every step.
    void request_exit_impl(int) override {}

private:
    HeadlessBackend& m_backend;
    AppContext m_context;
    HeadlessMenuFactory m_menus;
    HeadlessDialogs m_dialogs;
    HeadlessOpener m_opener;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<HeadlessWindow>> m_windows;
    std::vector<TrayIconSpec> m_trays;
};

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, std::weak_ptr<HeadlessCore> core,
                               const WindowOptions& o)
    : Window(o.label), m_backend(backend), m_core(std::move(core)) {
    const auto monitors = backend.monitors();
    const Monitor primary = monitors.empty() ? Monitor{"", {0, 0}, {1920, 1080}, 1.0} : monitors.front();
    m_scale = primary.scale_factor > 0 ? primary.scale_factor : 1.0;
    m_title = o.title;
    m_url = o.url;
    const LogicalSize size = o.inner_size.value_or(LogicalSize{800, 600});
    m_inner = {physical(size.width, m_scale), physical(size.height, m_scale)};
    if (o.min_inner_size)
        m_min_inner = {physical(o.min_inner_size->width, m_scale),
                       physical(o.min_inner_size->height, m_scale)};
    m_decorations = o.decorations;
    m_visible = o.visible;
    m_focused = o.visible && o.focused;
    m_always_below = o.always_below;
    if (o.position) {
        m_position = *o.position;
    } else {
        const PhysicalSize out = outer();
        if (o.center)
            m_position = {centred(primary.position.x, primary.size.width, out.width),
                          centred(primary.position.y, primary.size.height, out.height)};
        else
            m_position = {offset(primary.position.x, physical(100, m_scale)),
                          offset(primary.position.y, physical(100, m_scale))};
    }
}

Status HeadlessWindow::destroy_impl() {
    PB_TRY(check("destroy"));
    record_op("destroy");
    if (auto core = m_core.lock()) core->remove(label());
    return {};
}

Status HeadlessWindow::set_inner_size_impl(PhysicalSize size) {
    PB_TRY(check("set_inner_size"));
    {
        std::lock_guard lock(m_mutex);
        m_inner = {std::max(size.width, m_min_inner.width), std::max(size.height, m_min_inner.height)};
    }
    record_op("set_inner_size", [&](json::Writer& w) {
        w.key("width").unsigned_integer(size.width).key("height").unsigned_integer(size.height);
    });
    return {};
}

Result<std::optional<Monitor>> HeadlessWindow::current_monitor_impl() const {
    PB_TRY(check("current_monitor"));
    PhysicalPosition p;
    PhysicalSize s;
    {
        std::lock_guard lock(m_mutex);
        p = m_position;
        s = outer();
    }
    const std::int64_t cx = std::int64_t{p.x} + s.width / 2, cy = std::int64_t{p.y} + s.height / 2;
    for (const auto& m : m_backend.monitors())
        if (contains(m, cx, cy)) return std::optional<Monitor>{m};
    return std::optional<Monitor>{};
}

Status HeadlessWindow::center_impl() {
    PB_TRY(check("center"));
    auto mon = current_monitor();
    std::optional<Monitor> target = mon.ok() ? *mon : std::nullopt;
    if (!target) {
        auto ms = m_backend.monitors();
        if (!ms.empty()) target = ms.front();
    }
    std::lock_guard lock(m_mutex);
    if (target) {
        const PhysicalSize out = outer();
        m_position = {centred(target->position.x, target->size.width, out.width),
                      centred(target->position.y, target->size.height, out.height)};
    }
    json::Writer w;
    w.begin_object()
        .key("window")
        .string(label())
        .key("op")
        .string("center")
        .key("x")
        .integer(m_position.x)
        .key("y")
        .integer(m_position.y)
        .end_object();
    m_backend.record(std::move(w).take());
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------

HeadlessBackend::HeadlessBackend(ManualMainQueue& queue) : m_queue(queue) {
    m_monitors.push_back(Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0});
    m_cursor = CursorPosition{960, 540};
}
HeadlessBackend::~HeadlessBackend() = default;

Result<std::unique_ptr<App>> HeadlessBackend::build(AppBuilder builder, AppContext context) {
    for (const auto& p : builder.plugins)
        if (failing("plugin." + p.name + ".setup")) return Err{"plugin " + p.name + " failed to set up"};
    auto app = std::make_unique<HeadlessApp>(*this, std::move(builder), std::move(context));
    PB_TRY(app->runtime().setup_plugins());
    return std::unique_ptr<App>(std::move(app));
}

void HeadlessBackend::fail(const std::string& op) {
    std::lock_guard lock(m_mutex);
    m_failing.insert(op);
}
void HeadlessBackend::heal(const std::string& op) {
    std::lock_guard lock(m_mutex);
    m_failing.erase(op);
}
bool HeadlessBackend::failing(const std::string& op) const {
    std::lock_guard lock(m_mutex);
    return m_failing.count(op) != 0;
}
void HeadlessBackend::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(m_mutex);
    m_monitors = std::move(monitors);
}
std::vector<Monitor> HeadlessBackend::monitors() const {
    std::lock_guard lock(m_mutex);
    return m_monitors;
}
void HeadlessBackend::set_cursor(std::optional<CursorPosition> cursor) {
    std::lock_guard lock(m_mutex);
    m_cursor = cursor;
}
std::optional<CursorPosition> HeadlessBackend::cursor() const {
    std::lock_guard lock(m_mutex);
    return m_cursor;
}
void HeadlessBackend::set_app_data_dir(std::filesystem::path dir) {
    std::lock_guard lock(m_mutex);
    m_data_dir = std::move(dir);
}
std::optional<std::filesystem::path> HeadlessBackend::app_data_dir_override() const {
    std::lock_guard lock(m_mutex);
    return m_data_dir;
}
void HeadlessBackend::set_default_menu_titles(std::optional<std::vector<std::string>> titles) {
    std::lock_guard lock(m_mutex);
    m_menu_titles = std::move(titles);
}
std::optional<std::vector<std::string>> HeadlessBackend::default_menu_titles() const {
    std::lock_guard lock(m_mutex);
    return m_menu_titles;
}
void HeadlessBackend::set_sink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}
std::vector<std::string> HeadlessBackend::records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}
void HeadlessBackend::clear_records() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}
void HeadlessBackend::record(std::string line) {
    // The sink runs under the lock so lines from several threads stay whole
    // and in the order they were recorded.
    std::lock_guard lock(m_mutex);
    if (m_sink) m_sink(line);
    m_records.push_back(std::move(line));
}
void HeadlessBackend::set_driver(std::function<bool(HeadlessApp&)> step) {
    m_driver = std::move(step);
}

// ---------------------------------------------------------------------------

// The headless side of the runtime: the driver's step loop on the manual
// main queue, notifications and the end of the run as records.
struct HeadlessApp::Impl final : RuntimeHost {
    Impl(HeadlessApp& a, HeadlessBackend& b, AppBuilder builder, AppContext ctx)
        : app(a),
          backend(b),
          core(std::make_shared<HeadlessCore>(b, std::move(ctx))),
          runtime(*this, core, std::move(builder)) {}

    void run_loop() override {
        backend.queue().run_pending();
        const auto& step = backend.driver();
        while (!core->exit_code()) {
            if (!step || !step(app)) break;
            backend.queue().run_pending();
        }
    }
    void run_pending() override { backend.queue().run_pending(); }
    void post_notification(const NotificationRequest& n) override {
        json::Writer w;
        w.begin_object().key("notification").begin_object();
        w.key("id").string(n.id).key("title").string(n.title).key("body").string(n.body);
        w.end_object().end_object();
        backend.record(std::move(w).take());
    }
    void run_ended(int code) override { backend.record("{\"exit\":" + std::to_string(code) + "}"); }

    HeadlessApp& app;
    HeadlessBackend& backend;
    std::shared_ptr<HeadlessCore> core;
    Runtime runtime;
    std::atomic<int> outstanding{0};
};

HeadlessApp::HeadlessApp(HeadlessBackend& backend, AppBuilder builder, AppContext context)
    : m_impl(std::make_shared<Impl>(*this, backend, std::move(builder), std::move(context))) {}
HeadlessApp::~HeadlessApp() = default;

AppHandle HeadlessApp::handle() {
    return m_impl->runtime.handle();
}
const AppBuilder& HeadlessApp::builder() const {
    return m_impl->runtime.builder();
}
Runtime& HeadlessApp::runtime() {
    return m_impl->runtime;
}

Status HeadlessApp::start(RunEventHandler on_run_event) {
    return m_impl->runtime.start(std::move(on_run_event));
}

int HeadlessApp::finish() {
    return m_impl->runtime.finish();
}

int HeadlessApp::run(RunEventHandler on_run_event) {
    return m_impl->runtime.run(std::move(on_run_event));
}

void HeadlessApp::invoke(Call call, std::function<void(InvokeOutcome)> on_done) {
    auto impl = m_impl;
    impl->outstanding.fetch_add(1);
    InvokeResolver resolver([impl, done = std::move(on_done)](InvokeOutcome o) {
        if (done) done(std::move(o));
        impl->outstanding.fetch_sub(1);
    });
    if (call.url.empty()) call.url = impl->core->context().frontend_url.serialized;
    impl->runtime.invoke(IncomingCall{std::move(call.command), std::move(call.body), std::move(call.window),
                                      std::move(call.webview), std::move(call.url)},
                         std::move(resolver));
}

bool HeadlessApp::navigate(const std::string& webview, const std::string& url) {
    auto w = m_impl->core->find(webview);
    if (!w) return false;
    auto allowed = m_impl->runtime.navigate(*w, url);
    if (!allowed) return false;
    w->set_url(allowed->serialized);
    return true;
}

void HeadlessApp::page_load(const std::string& webview, const std::string& url, PageLoadPhase phase) {
    auto w = m_impl->core->find(webview);
    if (!w) return;
    if (phase == PageLoadPhase::Started) w->set_url(url);
    m_impl->runtime.page_load(*w, PageLoad{url, phase});
}

void HeadlessApp::web_content_terminated(const std::string& webview) {
    if (auto w = m_impl->core->find(webview)) m_impl->runtime.web_content_terminated(*w);
}

void HeadlessApp::request_close(const std::string& window) {
    if (auto w = m_impl->core->find(window)) m_impl->runtime.close_requested(*w);
}

void HeadlessApp::move_window(const std::string& window, PhysicalPosition position) {
    auto w = m_impl->core->find(window);
    if (!w) return;
    w->moved_by_user(position);
    WindowEvent e = WindowEvent::moved(position);
    m_impl->runtime.window_event(*w, e);
}

void HeadlessApp::menu_event(const std::string& id) {
    m_impl->runtime.menu_event(id);
}

bool HeadlessApp::tray_menu_event(const std::string& id, const std::string& tray_id) {
    for (const auto& t : m_impl->core->trays())
        if ((tray_id.empty() || t.id == tray_id) && t.on_menu_event) {
            AppHandle h = handle();
            t.on_menu_event(h, id);
            return true;
        }
    return false;
}

bool HeadlessApp::tray_icon_event(TrayIconEvent event) {
    for (const auto& t : m_impl->core->trays())
        if ((event.id.empty() || t.id == event.id) && t.on_icon_event) {
            if (event.id.empty()) event.id = t.id;
            AppHandle h = handle();
            t.on_icon_event(h, event);
            return true;
        }
    return false;
}

void HeadlessApp::run_event(const RunEvent& event) {
    m_impl->runtime.run_event(event);
}

bool HeadlessApp::answer_dialog(DialogReply reply) {
    auto d = m_impl->core->headless_dialogs().take();
    if (!d) return false;
    DialogAnswer answer;
    const auto& b = d->desc.buttons;
    switch (reply) {
        case DialogReply::Accept:
            answer = b.empty() ? std::string("Ok") : b[0];
            break;
        case DialogReply::Decline:
            if (b.size() >= 2) answer = b[1];
            break;
        case DialogReply::Close:
            break;
    }
    if (d->on_answer) d->on_answer(answer);
    return true;
}

std::size_t HeadlessApp::open_dialogs() const {
    return m_impl->core->headless_dialogs().open();
}

void HeadlessApp::wait(double seconds) {
    auto& q = m_impl->backend.queue();
    // Work on other threads (asynchronous commands, tasks that menu and tray
    // items start, and what they queue back on the main queue) gets a short
    // real-time chance to finish before virtual time moves on.
    const double budget = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.05, 2.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(budget);
    while (true) {
        const bool ran = q.run_pending() > 0;
        if (!ran && m_impl->outstanding.load() == 0 && async::Runtime::shared().tasks_in_hand() == 0) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        if (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (std::isfinite(seconds) && seconds > 0) q.advance(seconds);
    q.run_pending();
}

bool HeadlessApp::exit_requested() const {
    return m_impl->core->exit_code().has_value();
}
int HeadlessApp::exit_code() const {
    return m_impl->core->exit_code().value_or(0);
}

std::shared_ptr<Menu> HeadlessApp::app_menu() const {
    return m_impl->core->headless_menus().app_menu();
}
std::vector<TrayIconSpec> HeadlessApp::tray_icons() const {
    return m_impl->core->trays();
}

}  // namespace pb::shell::headless
