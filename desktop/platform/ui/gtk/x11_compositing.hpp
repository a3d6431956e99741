#pragma once
// What a compositing manager offers a window on X11, beside x11_window's
// calls: whether it blurs what lies behind a window, and the request for it.
// Every call checks at run time that it speaks to an X11 display and does
// nothing (or answers nothing) elsewhere.

extern "C" {
typedef struct _GdkWindow GdkWindow;
typedef struct _GdkDisplay GdkDisplay;
typedef struct _cairo_region cairo_region_t;
}

namespace pb::ui::gtk {

// Whether the running compositor announces that it blurs behind the windows
// that ask for it (the _KDE_NET_WM_BLUR_BEHIND_REGION property on the root
// window, which KWin's blur sets). A compositor that honours the request
// without announcing it (picom with blur on) answers false.
bool x11_blur_behind_offered(GdkDisplay* display);

// Asks the compositor to blur what lies behind `region` of the window (device
// pixels of the window); null removes the request.
void set_x11_blur_behind(GdkWindow* window, const cairo_region_t* region);

}  // namespace pb::ui::gtk
