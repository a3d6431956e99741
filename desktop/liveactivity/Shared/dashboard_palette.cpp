/*
 * Puts one scheme-dependent backdrop behind a widget's view, through the system's container
 * background or by hand, depending on the OS version.
 */
#include "liveactivity/Shared/dashboard_palette.hpp"

#include "platform/ui/widget_container.hpp"

namespace pb::liveactivity {

ui::View DashboardWidgetBackdrop() {
    return ui::EnvironmentReader([](const ui::Environment& environment) {
        return ui::View(environment.color_scheme == ui::ColorScheme::dark
                            ? ui::Color::srgb(0.094, 0.094, 0.106)
                            : ui::Color::srgb(0.965, 0.961, 0.953));
    });
}

ui::View widgetPlaceholderRedaction(const ui::View& view, bool redacted) {
    return redacted ? view.redacted(ui::RedactionReason::placeholder) : view;
}

ui::View dashboardWidgetBackground(const ui::View& view, bool accessory) {
    // Tested before `accessory`, so from 14 accessory views also get a container background, only
    // a clear one.
    if (ui::os_version_at_least(14))
        return view.container_background(accessory ? ui::View(ui::Color::clear()) : DashboardWidgetBackdrop(),
                                         ui::Alignment::center);
    if (accessory) return view;
    // Padding comes first so the backdrop also fills the margin; the reverse order would leave the
    // margin uncoloured.
    return view.padding(ui::widget_content_margin)
        .background(DashboardWidgetBackdrop(), ui::Alignment::center);
}

}  // namespace pb::liveactivity
