#pragma once
// The X screen saver's start, heard through its extension.

#include <functional>

extern "C" {
typedef struct _GdkDisplay GdkDisplay;
}

namespace pb::ui::gtk {

// Hears the X screen saver start (blanking, or a locker run on it, as
// xss-lock and xscreensaver do), through the screen saver extension's
// notify. Does nothing where the server has no such extension.
class ScreenSaverWatch {
public:
    ScreenSaverWatch(GdkDisplay* display, std::function<void()> started);
    ~ScreenSaverWatch();
    ScreenSaverWatch(const ScreenSaverWatch&) = delete;
    ScreenSaverWatch& operator=(const ScreenSaverWatch&) = delete;

    bool active() const { return m_event_base >= 0; }

private:
    friend struct ScreenSaverFilter;

    GdkDisplay* m_display = nullptr;
    std::function<void()> m_started;
    int m_event_base = -1;
};

}  // namespace pb::ui::gtk
