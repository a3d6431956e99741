#pragma once
// Identifiers that the desktop program and the widget extension must agree
// on: the bundle identifier, the two app-group identifiers (tried in this
// order, the one with the developer-team prefix first) and the prefix of the
// widget kinds.

#include <array>
#include <string>
#include <string_view>

#include "platform/foundation/app_identity_settings.hpp"

namespace pb::app_identity {

inline constexpr std::string_view bundle_identifier = build::kBundleIdentifier;

inline constexpr std::string_view developer_team_prefix = build::kDeveloperTeamPrefix;
inline constexpr std::string_view app_group_id = build::kAppGroupId;
// The groups this program belongs to: the identifier with the developer-team
// prefix, then the plain one. The widget extension names the two itself.
inline constexpr std::array<std::string_view, 2> app_group_ids = {build::kTeamAppGroupId, app_group_id};

// A widget's kind is this prefix followed by its short name ("timetable",
// "todaynote", "agenda", "calendar", "dashboard").
inline constexpr std::string_view widget_kind_prefix = build::kWidgetKindPrefix;

inline std::string widget_kind(std::string_view short_name) {
    std::string kind(widget_kind_prefix);
    kind += short_name;
    return kind;
}

// The day snapshot the desktop program stores in every app-group container
// (and under this key in each group's user defaults), and the receipt the
// widget extension leaves beside it.
inline constexpr std::string_view widget_snapshot_file_name = "timetable-widget-v1.json";
inline constexpr std::string_view widget_snapshot_defaults_key = "pb.timetableWidget.v1";
inline constexpr std::string_view render_receipt_file_name = "widget-render-v1.json";

// The folder under the platform's per-user data directory when PB_HOME is unset.
inline constexpr std::string_view storage_folder = "plumeboard";

}  // namespace pb::app_identity
