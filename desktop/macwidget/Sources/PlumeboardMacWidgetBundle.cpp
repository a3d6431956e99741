#include "macwidget/Sources/PlumeboardMacWidgetBundle.hpp"

#include "liveactivity/Widget/PlumeboardAgendaWidget.hpp"
#include "macwidget/Sources/placeholder_widgets.hpp"

namespace pb::macwidget {

std::vector<widgetkit::StaticConfiguration> PlumeboardMacWidgetBundle::body() const {
    return {
        TimetableWidget().body(),
        PlumeboardDashboardWidget().body(),
        PlumeboardCalendarWidget().body(),
        PlumeboardTodayNoteWidget().body(),
        liveactivity::PlumeboardAgendaWidget().body(),
    };
}

}  // namespace pb::macwidget
