#pragma once
// The demo page built into the program (`--demo-page`): served on the
// shell's asset scheme on the host "localhost", which the access table
// already classifies as a local page. It therefore has exactly the rights of
// the local origin: nothing is added to the table for it.

#include <string>

#include "config/app_origins.hpp"

namespace pb::config {

inline constexpr std::string_view kDemoPagePath = "/index.html";

inline std::string demo_page_url() {
    return std::string(kAssetScheme) + "://" + std::string(kAssetSchemeHost) + std::string(kDemoPagePath);
}

// The demo's page for the desktop calendar window, beside the demo page.
inline constexpr std::string_view kDemoCalendarPath = "/calendar.html";

inline std::string demo_calendar_url() {
    return std::string(kAssetScheme) + "://" + std::string(kAssetSchemeHost) + std::string(kDemoCalendarPath);
}

}  // namespace pb::config
