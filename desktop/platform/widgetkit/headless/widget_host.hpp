#pragma once
// The headless widget host: runs a bundle's providers the way the system's
// host does and reports what they answer, and draws entries to PNG.
//
// Commands (each prints to `out`, diagnostics to `err`; the result is the
// exit code):
//   list                                  one JSON object per configuration
//                                         in bundle order: kind, name,
//                                         description, families
//   timeline --kind K [--family F] [--now T] [--locale ko|en]
//                                         the timeline as one JSON object
//   render --kind K --family F [--now T] [--scheme light|dark]
//          [--locale ko|en] --out FILE.png [--dump FILE.json]
//                                         the first timeline entry at 2x
// K is a configuration's kind or the part after its last "."; T is seconds
// since 1970 (the process clock is set to it); --locale sets the device's
// preferred language.

#include <iosfwd>
#include <optional>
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

    // The list command's lines.
    std::string list_lines() const;

    // The timeline of a configuration for a family, as the host asks for it
    // (not a preview), and its JSON report.
    Result<HostTimeline> timeline(const StaticConfiguration& configuration, WidgetFamily family) const;
    static std::string timeline_json(const StaticConfiguration& configuration, WidgetFamily family,
                                     const HostTimeline& timeline);

    // Lays out one entry as the host draws it: the entry's view in the
    // widget container, at the family's size. The render command measures
    // text with Pango.
    static ui::LayoutResult layout_entry(const StaticConfiguration& configuration, const HostEntry& entry,
                                         WidgetFamily family, ui::ColorScheme scheme,
                                         ui::TextMeasurer& measurer);

    // Runs one command line (without the program name).
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) const;

private:
    std::vector<StaticConfiguration> m_configurations;
};

// The laid-out tree as JSON: {"kind","frame":[x,y,w,h],"attributes":{..},"children":[..]}.
std::string layout_json(const ui::LayoutNode& node);

}  // namespace pb::widgetkit
