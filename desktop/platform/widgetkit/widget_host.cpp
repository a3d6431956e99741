/*
 * Turns widget configurations, timelines and laid-out entries into what a host shows or reports. A
 * host finds a configuration, asks for its timeline for a family, then passes that timeline to the
 * JSON report or its entries to layout. Apart from the configuration list, no state is kept
 * between these steps, so the caller must pass the same configuration and family each time.
 */
#include "platform/widgetkit/widget_host.hpp"

#include <utility>

#include "core/json/writer.hpp"
#include "platform/ui/widget_container.hpp"

namespace pb::widgetkit {
namespace {

// Writes a node before its children and recurses into them inside the open "children" array, so
// the JSON nests as the tree does and the recursion goes as deep as the tree.
void write_layout(json::Writer& w, const ui::LayoutNode& node) {
    w.begin_object();
    w.key("kind").string(node.kind);
    w.key("frame").begin_array();
    w.number(node.frame.x).number(node.frame.y).number(node.frame.width).number(node.frame.height);
    w.end_array();
    w.key("attributes").begin_object();
    for (const auto& attribute : node.attributes()) w.key(attribute.name).string(attribute.value);
    w.end_object();
    w.key("children").begin_array();
    for (const auto& child : node.children) write_layout(w, child);
    w.end_array();
    w.end_object();
}

}  // namespace

WidgetHost::WidgetHost(std::vector<StaticConfiguration> configurations)
    : m_configurations(std::move(configurations)) {}

const StaticConfiguration* WidgetHost::find(std::string_view kind) const {
    return find_configuration(m_configurations, kind);
}

std::string WidgetHost::list_lines() const {
    std::string out;
    for (const auto& c : m_configurations) {
        // A fresh writer for each configuration makes every line a complete JSON document that can
        // be parsed alone. No configurations gives an empty string.
        json::Writer w;
        w.begin_object();
        w.key("kind").string(c.kind());
        w.key("name").string(c.displayName());
        w.key("description").string(c.descriptionText());
        w.key("families").begin_array();
        for (auto f : c.families()) w.string(family_name(f));
        w.end_array();
        w.end_object();
        out += w.str();
        out += '\n';
    }
    return out;
}

Result<HostTimeline> WidgetHost::timeline(const StaticConfiguration& configuration, WidgetFamily family) {
    TimelineProviderContext context;
    context.family = family;
    context.displaySize = family_size(family);
    context.isPreview = false;
    // An error, such as a completion called twice, goes back to the caller unchanged.
    return configuration.provider().timeline(context);
}

std::string WidgetHost::timeline_json(const StaticConfiguration& configuration, WidgetFamily family,
                                      const HostTimeline& timeline) {
    json::Writer w;
    w.begin_object();
    w.key("kind").string(configuration.kind());
    w.key("family").string(family_name(family));
    w.key("entries").begin_array();
    for (const auto& e : timeline.entries) {
        w.begin_object();
        w.key("date").number(e.date);
        w.key("content").string(e.content);
        w.key("redacted").boolean(e.redacted);
        w.end_object();
    }
    w.end_array();
    w.key("reload").begin_object();
    w.key("policy").string(policy_name(timeline.policy.kind));
    // The date has meaning only for `after`; the other factories leave it 0, which would read as a
    // real time in 1970.
    if (timeline.policy.kind == TimelineReloadPolicy::Kind::after) w.key("date").number(timeline.policy.date);
    w.end_object();
    w.end_object();
    return std::move(w).take();
}

ui::LayoutResult WidgetHost::layout_entry(const StaticConfiguration& configuration, const HostEntry& entry,
                                          WidgetFamily family, ui::ColorScheme scheme,
                                          ui::TextMeasurer& measurer) {
    ui::Environment environment;
    environment.color_scheme = scheme;
    environment.widget_family = family;
    // The family sets both the environment value the view reads and the size it is laid out in, so
    // the two must come from the same argument. A medium widget gets 364 by 170 points.
    return ui::layout(ui::widget_container(configuration.view(entry)), family_size(family), environment,
                      measurer);
}

const char* policy_name(TimelineReloadPolicy::Kind kind) {
    switch (kind) {
        case TimelineReloadPolicy::Kind::at_end:
            return "atEnd";
        case TimelineReloadPolicy::Kind::after:
            return "after";
        case TimelineReloadPolicy::Kind::never:
            return "never";
    }
    // Reached only by a value outside the enum, which is reported like the default policy.
    return "atEnd";
}

std::string layout_json(const ui::LayoutNode& node) {
    json::Writer w;
    write_layout(w, node);
    return std::move(w).take();
}

}  // namespace pb::widgetkit
