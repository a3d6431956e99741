#pragma once
// The release manifest: endpoint placeholders and the rules that turn a
// response into "no update", an update record or an error text.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/shell/updater/semver.hpp"
#include "platform/shell/updater/updater_service.hpp"

namespace pb::shell::updater {

// This build's platform: the program that updates itself is the Linux
// tarball's, so its packages are "linux", "x86_64" and the bundle type
// "tarball".
inline constexpr std::string_view kTarget = "linux";
inline constexpr std::string_view kArch = "x86_64";
inline constexpr std::string_view kBundleType = "tarball";

// The platform keys of this build, in lookup order: first with the bundle
// type, then without.
inline constexpr std::array<std::string_view, 2> kPlatformKeys = {"linux-x86_64-tarball", "linux-x86_64"};

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}},
// also percent-encoded (%7B%7B...%7D%7D, either case of hex), with the running
// version, kTarget, kArch and kBundleType.
std::string expand_endpoint(std::string_view endpoint, std::string_view current_version);

// Reads one manifest response. Nothing when the status is 204 or the
// manifest's version is not newer than `current`.
Result<std::optional<Update>> read_manifest(long status, std::string_view body, const SemVer& current);

}  // namespace pb::shell::updater
