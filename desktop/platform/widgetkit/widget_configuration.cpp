/*
 * Looks up a configuration by kind and checks its supported families, both by linear search.
 */
#include "platform/widgetkit/widget_configuration.hpp"

#include <algorithm>

namespace pb::widgetkit {

bool StaticConfiguration::supports(WidgetFamily family) const {
    return std::find(m_families.begin(), m_families.end(), family) != m_families.end();
}

const StaticConfiguration* find_configuration(const std::vector<StaticConfiguration>& configurations,
                                              std::string_view kind) {
    for (const auto& c : configurations) {
        std::string_view full = c.kind();
        auto dot = full.rfind('.');
        std::string_view suffix = dot == std::string_view::npos ? full : full.substr(dot + 1);
        // The first match in list order wins, whether full or suffix. "a.b.clock" answers to
        // "clock" but not to "b.clock".
        if (full == kind || suffix == kind) return &c;
    }
    return nullptr;
}

}  // namespace pb::widgetkit
