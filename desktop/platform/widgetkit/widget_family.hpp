#pragma once
// Widget families and the point sizes this platform draws them at, in one
// table. The family enum is the view layer's, so views read the same value
// from their environment.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/environment.hpp"
#include "platform/ui/geometry.hpp"

namespace pb::widgetkit {

using WidgetFamily = ui::WidgetFamily;

struct FamilyInfo {
    WidgetFamily family;
    std::string_view name;  // the platform's name, e.g. "systemSmall"
    ui::Size size;          // points
};

// Every family, in the platform's order.
const std::vector<FamilyInfo>& family_table();

std::string_view family_name(WidgetFamily family);
ui::Size family_size(WidgetFamily family);
// The platform's name ("systemMedium") or the short one ("medium",
// "extraLarge", "circular", ...); nothing for any other text.
std::optional<WidgetFamily> family_named(std::string_view name);

}  // namespace pb::widgetkit
