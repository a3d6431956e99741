#pragma once
// What every widget host does the same way, whatever shows the widgets: the
// bundle's configurations, a configuration's timeline as the host asks for
// it and its JSON report, and an entry laid out as the host draws it. The
// command-line host (headless/command_line_host.hpp) and the desktop host
// (gtk/gtk_widget_host.hpp) are built on it; a shown widget's timeline,
// entries and chrome are hosted_widget.hpp's.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/layout.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::widgetkit {

class WidgetHost {
public:
    explicit WidgetHost(std::vector<StaticConfiguration> configurations);

    const std::vector<StaticConfiguration>& configurations() const { return m_configurations; }
    // By full kind or by the part after the kind's last ".".
    const StaticConfiguration* find(std::string_view kind) const;

    // One JSON object a line per configuration in bundle order: kind, name,
    // description, families.
    std::string list_lines() const;

    // The timeline of a configuration for a family, as the host asks for it
    // (not a preview), and its JSON report.
    static Result<HostTimeline> timeline(const StaticConfiguration& configuration, WidgetFamily family);
    static std::string timeline_json(const StaticConfiguration& configuration, WidgetFamily family,
                                     const HostTimeline& timeline);

    // Lays out one entry as the host draws it: the entry's view in the
    // widget container, at the family's size.
    static ui::LayoutResult layout_entry(const StaticConfiguration& configuration, const HostEntry& entry,
                                         WidgetFamily family, ui::ColorScheme scheme,
                                         ui::TextMeasurer& measurer);

private:
    std::vector<StaticConfiguration> m_configurations;
};

// The name a timeline's reload policy has in the reports.
const char* policy_name(TimelineReloadPolicy::Kind kind);

// The laid-out tree as JSON: {"kind","frame":[x,y,w,h],"attributes":{..},"children":[..]}.
std::string layout_json(const ui::LayoutNode& node);

}  // namespace pb::widgetkit
