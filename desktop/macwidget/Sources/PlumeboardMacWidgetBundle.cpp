#include "macwidget/Sources/PlumeboardMacWidgetBundle.hpp"

#include "liveactivity/Widget/todaynote_widget.hpp"
#include "macwidget/Sources/placeholder_widgets.hpp"

namespace pb::macwidget {

std::vector<widgetkit::StaticConfiguration> PlumeboardMacWidgetBundle::body() const {
    return {
        TimetableWidget().body(),          PlumeboardDashboardWidget().body(),
        PlumeboardCalendarWidget().body(), liveactivity::PlumeboardTodayNoteWidget().body(),
        PlumeboardAgendaWidget().body(),
    };
}

}  // namespace pb::macwidget
