#pragma once
// Names the widget extension shares with the desktop program's store: the
// app-group identifiers and widget kind prefix (one definition for both
// programs, in platform/foundation) and the stored file, key and receipt.

#include <string>
#include <string_view>

#include "platform/foundation/app_identity.hpp"

namespace pb::liveactivity {

inline constexpr std::string_view kMacTeamAppGroupID = app_identity::team_app_group_id;
inline constexpr std::string_view kAppGroupID = app_identity::app_group_id;

inline constexpr std::string_view kWidgetSnapshotFileName = app_identity::widget_snapshot_file_name;
inline constexpr std::string_view kWidgetSnapshotDefaultsKey = app_identity::widget_snapshot_defaults_key;
inline constexpr std::string_view kRenderReceiptFileName = app_identity::render_receipt_file_name;

// The kind of one widget: the shared prefix followed by the widget's own name
// ("timetable", "dashboard", "calendar", "todaynote", "agenda").
inline std::string widgetKindFor(std::string_view shortName) {
    return app_identity::widget_kind(shortName);
}

}  // namespace pb::liveactivity
