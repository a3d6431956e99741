#pragma once
// A widget's entry laid out through the host, as the widget draws it.

#include "platform/ui/color.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/widgetkit/widget_configuration.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace pb::liveactivity::testing {

template <class Widget, class Entry>
ui::LayoutResult hostLayout(const Entry& entry, ui::WidgetFamily family,
                            ui::ColorScheme scheme = ui::ColorScheme::light) {
    ui::FixedAdvanceMeasurer measurer;
    return widgetkit::WidgetHost::layout_entry(Widget().body(), widgetkit::detail::host_entry(entry), family,
                                               scheme, measurer);
}

}  // namespace pb::liveactivity::testing
