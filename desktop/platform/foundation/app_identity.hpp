#pragma once
// Identifiers that the desktop program and the widget extension must agree
// on: the bundle identifier, the two app-group identifiers (tried in this
// order, the one with the developer-team prefix first) and the prefix of the
// widget kinds.

#include <array>
#include <string>
#include <string_view>

namespace pb::app_identity {

inline constexpr std::string_view bundle_identifier = "app.plumeboard.desktop";

inline constexpr std::string_view developer_team_prefix = "PB4DESK7Q2.";
inline constexpr std::string_view team_app_group_id = "PB4DESK7Q2.group.app.plumeboard.desktop";
inline constexpr std::string_view app_group_id = "group.app.plumeboard.desktop";
inline constexpr std::array<std::string_view, 2> app_group_ids = {team_app_group_id, app_group_id};

// A widget's kind is this prefix followed by its short name ("timetable",
// "todaynote", "agenda", "calendar", "dashboard").
inline constexpr std::string_view widget_kind_prefix = "app.plumeboard.desktop.widget.";

inline std::string widget_kind(std::string_view short_name) {
    std::string kind(widget_kind_prefix);
    kind += short_name;
    return kind;
}

// The folder under the platform's per-user data directory when PB_HOME is unset.
inline constexpr std::string_view storage_folder = "plumeboard";

}  // namespace pb::app_identity
