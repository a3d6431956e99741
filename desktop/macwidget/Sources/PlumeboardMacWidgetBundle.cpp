/*
 * Constructs each widget as a temporary, asks it for its configuration and returns the results in
 * a list that extensionMain passes to the widget host.
 */
#include "macwidget/Sources/PlumeboardMacWidgetBundle.hpp"

#include "liveactivity/Widget/PlumeboardAgendaWidget.hpp"
#include "liveactivity/Widget/PlumeboardCalendarWidget.hpp"
#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"
#include "liveactivity/Widget/TimetableWidget.hpp"

namespace pb::macwidget {

std::vector<widgetkit::StaticConfiguration> PlumeboardMacWidgetBundle::body() const {
    // The initializer order is the order in which the host receives the configurations.
    return {
        liveactivity::TimetableWidget().body(),          liveactivity::PlumeboardDashboardWidget().body(),
        liveactivity::PlumeboardCalendarWidget().body(), liveactivity::PlumeboardTodayNoteWidget().body(),
        liveactivity::PlumeboardAgendaWidget().body(),
    };
}

}  // namespace pb::macwidget
