#pragma once
// Changes of the work areas the window manager sets on X11.

#include <functional>
#include <memory>

extern "C" {
typedef struct _GdkDisplay GdkDisplay;
}

namespace pb::ui::gtk {

// The root window's work-area properties (_NET_WORKAREA, the
// _GTK_WORKAREAS_Dn of each desktop, and _NET_CURRENT_DESKTOP, whose work
// area GDK reports): GDK reads the monitors' work areas from them but
// reports no change of them, so `changed` runs when one changes. Does
// nothing off X11.
class WorkAreaWatch {
public:
    using Handler = std::function<void()>;

    WorkAreaWatch(GdkDisplay* display, Handler changed);
    ~WorkAreaWatch();
    WorkAreaWatch(const WorkAreaWatch&) = delete;
    WorkAreaWatch& operator=(const WorkAreaWatch&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::ui::gtk
