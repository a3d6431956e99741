#pragma once
// The app origins: https on the product's web host, the shell's asset scheme
// on the host "localhost", and http(s) on the shell's local asset host. The
// access check, the navigation guard and the guard script all read these.

#include <string_view>

#include "config/build_settings.hpp"

namespace pb::config {

inline constexpr std::string_view kWebOrigin = build::kWebOrigin;
// The origin text without its leading "https://".
inline constexpr std::string_view kWebHost = kWebOrigin.substr(8);
inline constexpr std::string_view kAssetScheme = build::kAssetScheme;
inline constexpr std::string_view kAssetSchemeHost = "localhost";
inline constexpr std::string_view kLocalAssetHost = build::kLocalAssetHost;
inline constexpr std::string_view kBundleIdentifier = build::kBundleIdentifier;
inline constexpr std::string_view kUpdaterPubkey = build::kUpdaterPubkey;
inline constexpr std::string_view kUpdaterEndpoint = build::kUpdaterEndpoint;
inline constexpr std::string_view kUpdaterCaFile = build::kUpdaterCaFile;

static_assert(kWebOrigin.substr(0, 8) == "https://", "the web origin must be https");

}  // namespace pb::config
