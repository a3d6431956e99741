#pragma once
// FIXME: stands in for the shared out-of-date badge until the timetable
// widget's visuals land; removed at that merge.

#include <optional>
#include <string_view>

#include "liveactivity/Shared/timetable_locale.hpp"
#include "platform/ui/view.hpp"

namespace pb::liveactivity {

ui::View TimetableStaleBadge(TimetableLocale locale, std::optional<std::string_view> dayKey = std::nullopt);

}  // namespace pb::liveactivity
