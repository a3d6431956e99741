#include "platform/widgetkit/widget_configuration.hpp"

#include <algorithm>

namespace pb::widgetkit {

bool StaticConfiguration::supports(WidgetFamily family) const {
    return std::find(m_families.begin(), m_families.end(), family) != m_families.end();
}

}  // namespace pb::widgetkit
