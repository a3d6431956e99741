/*
 * Runs one widget from its provider's timeline to the draws in its window. reload fetches a
 * timeline, and show_current picks the entry for now, drops the old layout, asks for a repaint and
 * arms both timers. The backend answers the repaint by calling content, which lays the entry out
 * once and keeps the result. link_at and accessibility read that kept layout, so they have nothing
 * to give until content has run.
 */
#include "platform/widgetkit/hosted_widget.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "platform/foundation/clock.hpp"
#include "platform/ui/hit_test.hpp"
#include "platform/ui/shape.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace pb::widgetkit {

namespace {

const ui::ShadowSpec kShadow{{0, 0, 0, 0.22}, 6, 0, 2};
// See the header: a past reload date, a timer's cap, the placeholder's reload.
constexpr double kPastReloadDelay = 60;
constexpr double kMaxTimerDelay = 24 * 3600;
constexpr double kPlaceholderReload = 15 * 60;

const char* scheme_name(ui::ColorScheme scheme) {
    return scheme == ui::ColorScheme::dark ? "dark" : "light";
}

}  // namespace

// The shadow belongs to the outer group and the clip to the inner one, so the rounded shape cuts
// the widget's draws but not the shadow around it. The draws come in the widget's own coordinates
// and are shifted to `frame`; each group opened here is closed at the end, innermost first.
ui::DrawList with_widget_chrome(const ui::DrawList& widget, ui::Rect frame, bool shadow) {
    ui::DrawList out;
    ui::BeginGroupCommand outer;
    outer.bounds = frame;
    if (shadow) outer.shadow = kShadow;
    out.push_back(outer);
    ui::BeginGroupCommand clip;
    clip.bounds = frame;
    clip.clip = ui::Shape::rounded_rectangle(kWidgetCornerRadius).path(frame);
    out.push_back(clip);
    for (auto& c : ui::translated(widget, frame.x, frame.y)) out.push_back(std::move(c));
    out.push_back(ui::EndGroupCommand{});
    out.push_back(ui::EndGroupCommand{});
    return out;
}

// 1.2345 s gives 1235 ms, a negative delay 0, and 100000 s the cap of 86400000 ms, which fits in
// 32 bits.
std::uint32_t timer_milliseconds(double delay) {
    return static_cast<std::uint32_t>(std::ceil(std::clamp(delay, 0.0, kMaxTimerDelay) * 1000));
}

// Keeps references to the report and the configuration, so both must outlive the widget, and
// `widget.configuration` must not be null.
HostedWidgetCore::HostedWidgetCore(const HostedWidget& widget, ui::Rect frame, HostReport& report)
    : m_report(report), m_configuration(*widget.configuration), m_family(widget.family), m_frame(frame) {}

// A 300 × 150 widget at (40, 40) gets a 316 × 166 window whose origin is (32, 32).
ui::Size HostedWidgetCore::window_size() const {
    return {m_frame.width + 2 * kWidgetShadowMargin, m_frame.height + 2 * kWidgetShadowMargin};
}

ui::Point HostedWidgetCore::window_origin() const {
    return {m_frame.x - kWidgetShadowMargin, m_frame.y - kWidgetShadowMargin};
}

std::string HostedWidgetCore::title() const {
    return m_configuration.displayName().empty() ? m_configuration.kind() : m_configuration.displayName();
}

void HostedWidgetCore::reload() {
    auto answered = WidgetHost::timeline(m_configuration, m_family);
    // An answer without entries counts as a failure, so m_timeline has at least one entry once
    // reload has run.
    if (!answered.ok() || answered->entries.empty()) {
        m_report.diagnostic(m_configuration.kind() + ": " +
                            (answered.ok() ? std::string("the timeline has no entry") : answered.error()));
        if (m_timeline.entries.empty()) {
            // Nothing shown yet: the placeholder stands in until a timeline comes.
            TimelineProviderContext context;
            context.family = m_family;
            context.displaySize = family_size(m_family);
            m_timeline.entries = {m_configuration.provider().placeholder(context)};
            // If the next try fails too, this policy stays with its date passed, so show_current
            // spaces further tries 60 s apart.
            m_timeline.policy = TimelineReloadPolicy::after(foundation::clock()->now() + kPlaceholderReload);
        }
    } else {
        m_timeline = std::move(*answered);
        ++m_timelines;
    }
    // The entry count is never a valid index, so show_current sees a change even when the new
    // timeline's current entry has the same index as the old one.
    m_shown = m_timeline.entries.size();  // forces a new layout
    show_current();
}

void HostedWidgetCore::entry_due() {
    show_current();
}

void HostedWidgetCore::reload_due() {
    const double now = foundation::clock()->now();
    const auto& policy = m_timeline.policy;
    const double due = policy.kind == TimelineReloadPolicy::Kind::after ? policy.date
                       : m_timeline.entries.empty()                     ? now
                                                                        : m_timeline.entries.back().date;
    // A timer capped short of a far date only re-arms.
    if (due > now + 0.001)
        show_current();
    else
        reload();
}

// Relies on entries being in date order. With dates 100, 200 and 300 and the clock at 250, entry 1
// is current and the entry timer gets 50000 ms.
void HostedWidgetCore::show_current() {
    const double now = foundation::clock()->now();
    const auto& entries = m_timeline.entries;
    // The last entry whose date has come; the first while none has.
    std::size_t current = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].date <= now) current = i;
    // Timers that fire with the same entry still current are armed again without a report line or
    // a repaint. Before the first reload both indexes are 0, so the empty list is not read.
    if (current != m_shown) {
        m_shown = current;
        m_report.line([&](json::Writer& w) {
            w.key("entry").string(m_configuration.kind());
            w.key("date").number(entries[current].date);
            w.key("content").string(entries[current].content);
            w.key("timelines").unsigned_integer(m_timelines);
        });
        // Must come before repaint: content reuses a layout that is still there and would draw the
        // previous entry.
        m_layout.reset();
        repaint();
    }
    std::optional<std::uint32_t> next_entry;
    for (std::size_t i = current + 1; i < entries.size(); ++i) {
        if (entries[i].date > now) {
            next_entry = timer_milliseconds(entries[i].date - now);
            break;
        }
    }
    arm_entry_timer(next_entry);
    std::optional<double> reload_at;
    if (m_timeline.policy.kind == TimelineReloadPolicy::Kind::after)
        reload_at = m_timeline.policy.date;
    else if (m_timeline.policy.kind == TimelineReloadPolicy::Kind::at_end && !entries.empty())
        reload_at = entries.back().date;
    std::optional<std::uint32_t> reload;
    // A date equal to now counts as past and gets the 60 s delay; the policy `never` leaves
    // `reload` empty, which disarms the timer.
    if (reload_at) reload = timer_milliseconds(*reload_at > now ? *reload_at - now : kPastReloadDelay);
    arm_reload_timer(reload);
}

// The entry and the timers stay as they are; only the layout is dropped.
void HostedWidgetCore::scheme_changed() {
    m_layout.reset();
    repaint();
}

ui::DrawList HostedWidgetCore::content(ui::ColorScheme scheme, ui::TextMeasurer& measurer, bool shadow) {
    if (m_timeline.entries.empty()) return {};
    // `scheme` and `measurer` matter only when there is no layout, so a new scheme has no effect
    // until scheme_changed has dropped the old one. `shadow` is applied on each call.
    if (!m_layout) {
        const std::size_t index = std::min(m_shown, m_timeline.entries.size() - 1);
        const HostEntry& entry = m_timeline.entries[index];
        m_layout = WidgetHost::layout_entry(m_configuration, entry, m_family, scheme, measurer);
        m_report.line([&](json::Writer& w) {
            w.key("painted").string(m_configuration.kind());
            w.key("date").number(entry.date);
            w.key("content").string(entry.content);
            w.key("scheme").string(scheme_name(scheme));
            w.key("timelines").unsigned_integer(m_timelines);
            // Only the first widget URL is reported, while each link region is listed with its
            // frame in the widget's own points, without the shadow margin.
            for (const auto& region : m_layout->regions) {
                if (region.kind != ui::HitRegion::Kind::widget_url) continue;
                w.key("widgetURL").string(region.url);
                break;
            }
            w.key("links").begin_array();
            for (const auto& region : m_layout->regions) {
                if (region.kind != ui::HitRegion::Kind::link) continue;
                w.begin_object().key("url").string(region.url).key("frame").begin_array();
                w.number(region.frame.x)
                    .number(region.frame.y)
                    .number(region.frame.width)
                    .number(region.frame.height);
                w.end_array().end_object();
            }
            w.end_array();
            // The texts laid out, in drawing order: what the widget says.
            w.key("texts").begin_array();
            for (const auto& command : m_layout->draws)
                if (const auto* text = std::get_if<ui::TextCommand>(&command)) w.string(text->run.text);
            w.end_array();
        });
    }
    return with_widget_chrome(
        m_layout->draws, {kWidgetShadowMargin, kWidgetShadowMargin, m_frame.width, m_frame.height}, shadow);
}

std::optional<std::string> HostedWidgetCore::link_at(ui::Point at) const {
    if (!m_layout) return std::nullopt;
    // A click at (10, 10) in the window becomes (2, 2) in the widget, which the corner radius of
    // 20 cuts off, so it opens nothing.
    const ui::Point p{at.x - kWidgetShadowMargin, at.y - kWidgetShadowMargin};
    // Off the widget's rounded shape: the margin or a cut corner.
    if (!ui::Shape::rounded_rectangle(kWidgetCornerRadius)
             .path({0, 0, m_frame.width, m_frame.height})
             .contains(p))
        return std::nullopt;
    // The widget's URL stands for the whole widget, its margins included.
    std::optional<std::string> url = ui::url_at(*m_layout, p);
    // Runs only when no region under the point gave a URL, and takes the first widget URL in the
    // layout.
    for (const auto& region : m_layout->regions) {
        if (url) break;
        if (region.kind == ui::HitRegion::Kind::widget_url) url = region.url;
    }
    return url;
}

ui::AccessibilityTree HostedWidgetCore::accessibility() const {
    if (!m_layout) return {};
    ui::AccessibilityTree tree = ui::accessibility_tree(*m_layout);
    // The reverse of the shift in link_at: from the widget's points to the window's.
    ui::translate(tree, kWidgetShadowMargin, kWidgetShadowMargin);
    for (auto& e : tree)
        if (e.role == ui::AccessibilityRole::link && e.name.empty()) e.name = title();
    return tree;
}

// The frame is the widget's on the screen, not the larger window's; the "window" member is left
// out when there is no id.
void HostedWidgetCore::report_shown(int scale, std::optional<std::uint64_t> window) const {
    m_report.line([&](json::Writer& w) {
        w.key("shown").string(m_configuration.kind());
        w.key("family").string(family_name(m_family));
        w.key("frame").begin_array();
        w.number(m_frame.x).number(m_frame.y).number(m_frame.width).number(m_frame.height);
        w.end_array();
        w.key("scale").integer(scale);
        if (window) w.key("window").unsigned_integer(*window);
    });
}

}  // namespace pb::widgetkit
