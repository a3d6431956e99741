#pragma once
// The widget snapshot store behind pb_widget_store_snapshot and
// pb_widget_clear_snapshot: the one writer of the snapshot file in the
// app-group containers and of its copy in the groups' user defaults.
//
// Change detection compares the stored copy and the new text in a normal
// form: the top-level "generatedAtMs" removed, object keys sorted by bytes
// at every level (a repeated key keeps its last value), and numbers compared
// by value, so 1 and 1.0 are the same number. Only a change beyond
// "generatedAtMs" asks the widgets to reload; the text is written anyway.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/app_identity.hpp"

namespace pb::widget_bridge {

inline constexpr std::string_view kSnapshotFileName = app_identity::widget_snapshot_file_name;
inline constexpr std::string_view kDefaultsKey = app_identity::widget_snapshot_defaults_key;
inline constexpr std::size_t kMaxSnapshotBytes = 65536;

// The containers of the two app groups that exist, in group order; looked up
// afresh at every call.
std::vector<std::filesystem::path> appGroupContainerURLs();

// The normal form used by change detection; nothing when `text` is not a JSON
// object.
std::optional<std::string> normalFormWithoutGeneratedAt(std::string_view text);

}  // namespace pb::widget_bridge
