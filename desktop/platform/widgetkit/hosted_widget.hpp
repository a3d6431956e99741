#pragma once
// A widget a host shows, whatever shows it: its timeline, which entry is
// current and when the next entry and the next reload fall, the entry laid
// out with the platform's widget chrome as one draw list, the link under a
// click, and the host's report lines about it.
//
// Scheduling, on the process clock (foundation::clock()):
// - the current entry is the last whose date has come, the first while none
//   has; a timer is armed to the next entry's date;
// - the reload falls at the policy's date (`after`), at the last entry's
//   date (`atEnd`), or never (`never`); a reload date that has come is taken
//   as 60 s from each arming of the timers (the platform throttles reloads,
//   and a host that honoured a past date at once would spin), so `atEnd`
//   reloads a minute after the last entry is shown;
// - timers are armed in whole milliseconds, rounded up so they never fire
//   before their date, and at most a day ahead: a timer capped short of its
//   date only re-arms when it fires, as does one that fires early because
//   the clock was set back;
// - a provider that fails or answers no entry leaves the timeline shown;
//   with nothing shown yet its placeholder stands in, with a reload 15
//   minutes on.
//
// Writing a backend: subclass, implement the hooks (arm or disarm the two
// timers, repaint the window), call reload() once the window exists, and
// entry_due() / reload_due() when the timers fire.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/accessibility_tree.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/draw_list.hpp"
#include "platform/ui/layout.hpp"
#include "platform/widgetkit/host_report.hpp"
#include "platform/widgetkit/host_settings.hpp"

namespace pb::widgetkit {

// The platform's widget chrome around the laid-out widget: rounded corners
// and, where a compositor can blend it, a soft shadow in a margin of the
// window.
inline constexpr double kWidgetCornerRadius = 20;
inline constexpr double kWidgetShadowMargin = 8;

// The widget's draws at `frame` in its window, clipped to the rounded widget
// shape, with the shadow under it when `shadow` is set.
ui::DrawList with_widget_chrome(const ui::DrawList& widget, ui::Rect frame, bool shadow);

// Seconds ahead as a timer's milliseconds: rounded up, from 0 to a day.
std::uint32_t timer_milliseconds(double delay);

class HostedWidgetCore {
public:
    // `frame` is the widget's on the screen, without the shadow's margin.
    HostedWidgetCore(const HostedWidget& widget, ui::Rect frame, HostReport& report);
    virtual ~HostedWidgetCore() = default;
    HostedWidgetCore(const HostedWidgetCore&) = delete;
    HostedWidgetCore& operator=(const HostedWidgetCore&) = delete;

    const StaticConfiguration& configuration() const { return m_configuration; }
    WidgetFamily family() const { return m_family; }
    const HostTimeline& timeline() const { return m_timeline; }
    // The entry on screen.
    std::size_t shown() const { return m_shown; }
    // Timelines the provider answered so far.
    std::uint64_t timelines() const { return m_timelines; }
    // The window: the widget and the margin its shadow falls in.
    ui::Size window_size() const;
    ui::Point window_origin() const;
    // The title a window shows: the configuration's name, else its kind.
    std::string title() const;

    // Asks the provider for a new timeline and shows its current entry.
    void reload();
    // The entry timer fired.
    void entry_due();
    // The reload timer fired: a new timeline when its date has come, else
    // the timers armed again.
    void reload_due();
    // The layout depends on the scheme: laid out again at the next paint.
    void scheme_changed();

    // The window's content: the current entry laid out in `scheme` with the
    // chrome (the shadow when `shadow`); reported as painted when laid out.
    ui::DrawList content(ui::ColorScheme scheme, ui::TextMeasurer& measurer, bool shadow);
    // What a click at `p` (window points) opens: the link under it, else the
    // widget's URL; nothing off the widget's rounded shape or before the
    // first paint.
    std::optional<std::string> link_at(ui::Point p) const;
    // The widget's elements where the window shows them; a widget URL's
    // link, which stands for the whole widget, is named after it.
    ui::AccessibilityTree accessibility() const;
    // The shown line: the widget, its family, frame and the window's scale
    // and id.
    void report_shown(int scale, std::optional<std::uint64_t> window) const;

protected:
    // Arms the timer to fire once after `milliseconds`, replacing the one
    // armed before; none disarms it.
    virtual void arm_entry_timer(std::optional<std::uint32_t> milliseconds) = 0;
    virtual void arm_reload_timer(std::optional<std::uint32_t> milliseconds) = 0;
    // The window is to ask for its content again.
    virtual void repaint() = 0;

    HostReport& report() const { return m_report; }

private:
    // Shows the entry for now and arms the timers for what comes next.
    void show_current();

    HostReport& m_report;
    const StaticConfiguration& m_configuration;
    WidgetFamily m_family;
    ui::Rect m_frame;
    HostTimeline m_timeline;
    std::size_t m_shown = 0;
    std::uint64_t m_timelines = 0;
    std::optional<ui::LayoutResult> m_layout;
};

}  // namespace pb::widgetkit
