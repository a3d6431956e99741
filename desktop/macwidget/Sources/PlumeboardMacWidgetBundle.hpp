#pragma once
// The extension's widget bundle: the five widgets in gallery order.

#include <vector>

#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::macwidget {

class PlumeboardMacWidgetBundle final : public widgetkit::WidgetBundle {
public:
    // TimetableWidget, PlumeboardDashboardWidget, PlumeboardCalendarWidget,
    // PlumeboardTodayNoteWidget, PlumeboardAgendaWidget.
    std::vector<widgetkit::StaticConfiguration> body() const override;
};

}  // namespace pb::macwidget
