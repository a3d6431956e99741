#include "macwidget/Sources/PlumeboardMacWidgetBundle.hpp"

#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"
#include "macwidget/Sources/placeholder_widgets.hpp"

namespace pb::macwidget {

std::vector<widgetkit::StaticConfiguration> PlumeboardMacWidgetBundle::body() const {
    return {
        TimetableWidget().body(),          liveactivity::PlumeboardDashboardWidget().body(),
        PlumeboardCalendarWidget().body(), PlumeboardTodayNoteWidget().body(),
        PlumeboardAgendaWidget().body(),
    };
}

}  // namespace pb::macwidget
