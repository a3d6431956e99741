#pragma once
// One window of the GTK window system: a borderless GTK window painted by the
// view layer's painter, where its frame and alpha say while it is ordered in
// (unmapped at alpha 0 or ordered out). A view-layer hosting view is painted
// from its own layout, its materials blurring what lies behind where the
// compositor offers it; a content view that draws itself (GtkDrawnContent)
// from its draw list. Escape while key runs its cancel operation.

#include <memory>

#include "platform/appkit/window_core.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "platform/ui/layout.hpp"

extern "C" {
typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;
typedef union _GdkEvent GdkEvent;
}

namespace pb::appkit::gtk {

class GtkOverlayWindow final : public CoreWindow {
public:
    // What the window asks of its window system.
    class Host {
    public:
        virtual ~Host() = default;
        virtual ui::Point gdk_origin(const Rect& frame) const = 0;
        // Whether a window at `window` shows on the screens only what lies
        // in `content`.
        virtual bool shows_only(const Rect& window, const Rect& content) const = 0;
        // The window was raised or mapped: what stays over it (our windows
        // of a higher level, the strips) goes over it again.
        virtual void raised(const GtkOverlayWindow& window) = 0;
        // The key window was mapped: the keyboard may follow it now.
        virtual void key_mapped() = 0;
        // The window was shown or hidden.
        virtual void shown_or_hidden() = 0;
        // The key window received a key: the user is at it.
        virtual void key_pressed() = 0;
    };

    // `host` lives as long as `core`.
    GtkOverlayWindow(std::shared_ptr<WindowCore> core, Host& host, int number, WindowStyle style);
    ~GtkOverlayWindow() override;

    bool takes_pointer_at(Point p) const override;
    ui::gtk::ViewWindow& view_window() { return *m_view; }
    const ui::gtk::ViewWindow& view_window() const { return *m_view; }

private:
    void frame_set(const Rect&, bool) override { apply(); }
    void alpha_set(double) override { apply(); }
    void ordered_front(Ordering how) override;
    void ordered_out() override { apply(); }
    void became_key(bool was_key) override;
    void content_set() override { m_view->queue_repaint(); }
    void animated(const AnimationGroup&, const std::optional<std::pair<Rect, bool>>&,
                  const std::optional<double>&) override {
        apply();
    }
    void stepped() override { apply(); }
    void beep() override;

    ui::DrawList draw(ui::Size size);
    ui::DrawList with_materials(const ui::LayoutResult& result);
    ui::AccessibilityTree accessibility();
    // Puts the GTK window where the frame and alpha say.
    void apply();
    void moved_under_compositor();
    void repaint_others();

    static int on_key(GtkWidget*, GdkEventKey* event, void* data) noexcept;
    static int on_map(GtkWidget*, GdkEvent*, void* data) noexcept;

    Host& m_host;
    std::unique_ptr<ui::gtk::ViewWindow> m_view;
    const bool m_xwayland;
    ui::Point m_origin;
    // Where the X window stands (XWayland).
    std::optional<Rect> m_placed;
    // The repaint after the last move (XWayland).
    unsigned m_settle = 0;
};

}  // namespace pb::appkit::gtk
