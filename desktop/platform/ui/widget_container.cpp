/*
 * Turns a widget's content into what its container shows: it searches down the chain of
 * single-child wrappers for a requested background and stacks that, stretched, behind the padded
 * content. The version pair is separate process-wide state that this layout does not read.
 */
#include "platform/ui/widget_container.hpp"

#include <atomic>

#include "platform/ui/node.hpp"

namespace pb::ui {

namespace {
std::atomic<int> g_major{14};
std::atomic<int> g_minor{0};

// Nodes that wrap exactly one view without laying out a container.
bool is_wrapper(const Node& n) {
    return !(n.as<node::Stack>() || n.as<node::ZStackNode>() || n.as<node::GroupNode>() ||
             n.as<node::Geometry>() || n.as<node::EnvReader>() || n.as<node::Scroll>()) &&
           n.children.size() == 1;
}
}  // namespace

OsVersion os_version() {
    return {g_major.load(), g_minor.load()};
}

bool os_version_at_least(int major, int minor) {
    const OsVersion v = os_version();
    // With 14.2 set, 13.5 passes on its major number alone and 14.0 on its minor, while 14.3
    // fails.
    return v.major > major || (v.major == major && v.minor >= minor);
}

void set_os_version_for_testing(OsVersion version) {
    g_major = version.major;
    g_minor = version.minor;
}

std::optional<std::pair<View, Alignment>> find_container_background(const View& content) {
    const View* v = &content;
    while (true) {
        const Node& n = v->node();
        // Tested before descending, so the outermost of nested backgrounds wins.
        if (const auto* cb = n.as<node::ContainerBackground>())
            return std::make_pair(cb->background, cb->alignment);
        if (!is_wrapper(n)) return std::nullopt;
        v = &n.child();
    }
}

View widget_container(const View& content) {
    std::vector<View> layers;
    // The background has to be pushed first, as later layers are drawn over earlier ones.
    if (auto bg = find_container_background(content))
        layers.push_back(
            bg->first.frame({.max_width = infinity, .max_height = infinity, .alignment = bg->second}));
    layers.push_back(
        content.padding(widget_content_margin).frame({.max_width = infinity, .max_height = infinity}));
    return ZStack(std::move(layers));
}

}  // namespace pb::ui
