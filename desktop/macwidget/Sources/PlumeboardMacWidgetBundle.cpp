#include "macwidget/Sources/PlumeboardMacWidgetBundle.hpp"

#include "liveactivity/Widget/PlumeboardCalendarWidget.hpp"
#include "macwidget/Sources/placeholder_widgets.hpp"

namespace pb::macwidget {

std::vector<widgetkit::StaticConfiguration> PlumeboardMacWidgetBundle::body() const {
    return {
        TimetableWidget().body(),
        PlumeboardDashboardWidget().body(),
        liveactivity::PlumeboardCalendarWidget().body(),
        PlumeboardTodayNoteWidget().body(),
        PlumeboardAgendaWidget().body(),
    };
}

}  // namespace pb::macwidget
