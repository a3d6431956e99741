#pragma once
// The overlay's window and content classes: PlumeboardBlobPanel, the panel
// of both the resting tab and the expanded summary (it may become key, so
// Escape reaches it, never main, and turns Escape into onCancel), and the
// hosting views that put a view tree into a panel.
//
// PBHostingView is where the window system's events (global, y up) become
// the view layer's (view and global locations, y down from the top of the
// primary screen); no other code converts between the two.

#include <functional>
#include <memory>

#include "platform/appkit/windows.hpp"
#include "platform/ui/hosting_view.hpp"

namespace pb::macnative {

class PlumeboardBlobPanel {
public:
    // Creates the window with `style`; it can become key but not main.
    PlumeboardBlobPanel(appkit::WindowSystem& windows, appkit::WindowStyle style);
    ~PlumeboardBlobPanel();
    PlumeboardBlobPanel(const PlumeboardBlobPanel&) = delete;
    PlumeboardBlobPanel& operator=(const PlumeboardBlobPanel&) = delete;

    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return false; }
    // Escape while key: onCancel when set, else nothing (no beep).
    void cancelOperation();

    appkit::Window& window() { return *m_window; }
    const appkit::Window& window() const { return *m_window; }
    std::weak_ptr<appkit::Window> windowRef() const { return m_window; }

    std::function<void()> onCancel;

private:
    appkit::WindowRef m_window;
};

// Global points (y up) to the view layer's global space (y down from the
// primary screen's top) and back.
ui::Point toViewGlobal(appkit::Point p, double primaryTop);
appkit::Point fromViewGlobal(ui::Point p, double primaryTop);

// A view tree as a window's content.
class PBHostingView : public ui::HostingView, public appkit::View {
public:
    // `primaryTop` is the top of the primary screen in global points.
    PBHostingView(ui::View root, ui::Size size, ui::TextMeasurer& measurer,
                  std::weak_ptr<appkit::Window> window, double primaryTop);

    using ui::HostingView::mouse_down;
    using ui::HostingView::mouse_dragged;
    using ui::HostingView::mouse_up;
    using ui::HostingView::right_mouse_down;

    void mouse_down(const appkit::Event& event) override;
    void mouse_dragged(const appkit::Event& event) override;
    void mouse_up(const appkit::Event& event) override;
    void right_mouse_down(const appkit::Event& event) override;

protected:
    // The window-system event being delivered, during its delivery.
    const appkit::Event* currentEvent() const { return m_current; }

private:
    ui::MouseEvent convert(const appkit::Event& event) const;

    std::weak_ptr<appkit::Window> m_window;
    double m_primaryTop;
    const appkit::Event* m_current = nullptr;
};

// The resting tab's content: a right click, or a click with Control held,
// goes to onContextMenu (dropped without one) and never to the tab's
// gestures; every other click reaches them.
class PBBlobHostingView final : public PBHostingView {
public:
    using PBHostingView::mouse_down;
    using PBHostingView::PBHostingView;
    using PBHostingView::right_mouse_down;

    void right_mouse_down(const ui::MouseEvent& event) override;
    void mouse_down(const ui::MouseEvent& event) override;

    std::function<void(const appkit::Event&)> onContextMenu;
};

}  // namespace pb::macnative
