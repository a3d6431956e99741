#pragma once
// Headless windows: each window and its webview kept as recorded state
// (geometry in physical pixels, visibility, focus, title, URL, zoom), every
// operation written as a record and open to failure injection under
// "window.<op>" and "window.<label>.<op>".

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json/writer.hpp"
#include "platform/shell/window.hpp"

namespace pb::shell::headless {

class HeadlessBackend;
class HeadlessCore;

class HeadlessWindow final : public Window {
public:
    HeadlessWindow(HeadlessBackend& backend, std::weak_ptr<HeadlessCore> core, const WindowOptions& options);

    // What the driver controls change: the user moved the window, the webview
    // started to load a page.
    void moved_by_user(PhysicalPosition p);
    void set_url(std::string u);
    double zoom() const;

protected:
    Status show_impl() override;
    Status hide_impl() override;
    Status unminimize_impl() override;
    Status set_focus_impl() override;
    Status destroy_impl() override;
    Status center_impl() override;
    Status set_always_below_impl(bool below) override;
    Status set_inner_size_impl(PhysicalSize size) override;
    Status set_outer_position_impl(PhysicalPosition position) override;
    Status start_dragging_impl() override;

    Result<PhysicalSize> inner_size_impl() const override;
    Result<PhysicalPosition> inner_position_impl() const override;
    Result<PhysicalPosition> outer_position_impl() const override;
    Result<PhysicalSize> outer_size_impl() const override;
    Result<double> scale_factor_impl() const override;
    Result<std::optional<Monitor>> current_monitor_impl() const override;
    Result<std::optional<Monitor>> primary_monitor_impl() const override;
    Result<std::vector<Monitor>> available_monitors_impl() const override;
    Result<CursorPosition> cursor_position_impl() const override;

    Result<bool> is_visible_impl() const override;
    Result<bool> is_minimized_impl() const override;
    Result<bool> is_focused_impl() const override;
    Result<std::string> title_impl() const override;

    Status eval_impl(const std::string& script) override;
    Status reload_impl() override;
    Status set_zoom_impl(double factor) override;
    Result<std::string> url_impl() const override;

private:
    // The injected failure of `name` for every window or for this one.
    Status check(const std::string& name) const;
    void record_op(const std::string& name, const std::function<void(json::Writer&)>& extra = {}) const;
    // A plain state change: the check, the change under the lock, the record.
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
    // Both under m_mutex.
    std::uint32_t title_bar() const;
    PhysicalSize outer() const;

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

}  // namespace pb::shell::headless
