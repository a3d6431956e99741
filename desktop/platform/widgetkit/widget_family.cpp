/*
 * Maps widget families to names and point sizes, and text back to a family. Both directions scan
 * one static table, so a new family needs a row there and nowhere else in this code.
 */
#include "platform/widgetkit/widget_family.hpp"

#include <cassert>

namespace pb::widgetkit {

const std::vector<FamilyInfo>& family_table() {
    static const std::vector<FamilyInfo> table = {
        {WidgetFamily::system_small, "systemSmall", {170, 170}},
        {WidgetFamily::system_medium, "systemMedium", {364, 170}},
        {WidgetFamily::system_large, "systemLarge", {364, 382}},
        {WidgetFamily::system_extra_large, "systemExtraLarge", {766, 382}},
        {WidgetFamily::accessory_circular, "accessoryCircular", {76, 76}},
        {WidgetFamily::accessory_rectangular, "accessoryRectangular", {172, 76}},
        {WidgetFamily::accessory_inline, "accessoryInline", {257, 26}},
    };
    return table;
}

namespace {
const FamilyInfo& info(WidgetFamily family) {
    for (const auto& row : family_table()) {
        if (row.family == family) return row;
    }
    // A family without a row stops a debug build here; with NDEBUG set, the first row answers
    // instead.
    assert(false && "every family has a row");
    return family_table().front();
}

// "systemExtraLarge" -> "extraLarge", "accessoryCircular" -> "circular".
std::string_view short_name(std::string_view name) {
    for (std::string_view prefix : {std::string_view("system"), std::string_view("accessory")}) {
        if (name.starts_with(prefix)) return name.substr(prefix.size());
    }
    return name;
}

bool equal_ignoring_first_case(std::string_view a, std::string_view b) {
    // The empty check also guards the a[0] and b[0] reads below. Only the first character is
    // folded: "Circular" matches "circular", but "extralarge" does not match "extraLarge".
    if (a.size() != b.size() || a.empty()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a[0]) == lower(b[0]) && a.substr(1) == b.substr(1);
}
}  // namespace

std::string_view family_name(WidgetFamily family) {
    return info(family).name;
}

ui::Size family_size(WidgetFamily family) {
    return info(family).size;
}

std::optional<WidgetFamily> family_named(std::string_view name) {
    for (const auto& row : family_table()) {
        // The full name must match exactly, so "SystemSmall" finds nothing while "Small" finds
        // systemSmall.
        if (name == row.name || equal_ignoring_first_case(name, short_name(row.name))) return row.family;
    }
    return std::nullopt;
}

}  // namespace pb::widgetkit
