#pragma once
// The built-in application configuration: identity, the window "main", the
// updater settings, packaging, package information and the access table, all
// built afresh by generate_app_context and immutable afterwards.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/updater/semver.hpp"

namespace pb::config {

inline constexpr std::string_view kProductName = "Plumeboard";
inline constexpr std::string_view kVersion = "1.4.42";
inline constexpr std::string_view kPackageName = "plumeboard-desktop";
inline constexpr std::string_view kDescription = "Plumeboard \u2014 real-time collaborative notes";
inline constexpr std::string_view kMainPagePath = "index.html";

// Versions are read and ordered as the self-updater compares releases.
using SemVer = shell::updater::SemVer;

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct Point {
    int x = 0;
    int y = 0;
};

struct Packaging {
    std::vector<std::string> icons;
    std::string minimum_system_version;
    Point dmg_window_size;
    Point dmg_app_position;
    Point dmg_applications_link_position;
};

struct GeneratedContext {
    shell::AppContext app;  // what the framework reads, access table included
    PackageInfo package;
    Packaging packaging;
};

// Builds the whole context. A built-in value that does not parse is an
// internal fault: it throws std::logic_error, which start-up treats as fatal.
GeneratedContext generate_app_context();

// A window's page path against the frontend location: "index.html" is the
// location itself; anything else is joined as a relative reference.
Result<shell::ParsedUrl> resolve_page(const shell::ParsedUrl& frontend, std::string_view page);

}  // namespace pb::config
