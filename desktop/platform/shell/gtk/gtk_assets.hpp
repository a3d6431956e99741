#pragma once
// The shell's own scheme for content it serves itself ("pbapp://localhost/…"):
// files embedded in the program at build time, looked up by exact path, so a
// page can never name a file outside the list.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell/url/url.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace pb::shell::gtk {

struct EmbeddedAsset {
    std::string_view path;  // "/index.html"
    std::string_view mime;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

using AssetList = std::span<const EmbeddedAsset>;

// The asset that `url` names: the scheme `scheme`, the host "localhost" and
// an exact path ("/" is "/index.html"); query and fragment are ignored.
const EmbeddedAsset* find_asset(AssetList assets, std::string_view scheme, const ParsedUrl& url);

// Serves `assets` on `scheme` in every webview of `context`, as a secure
// origin. A missing file fails the load. `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme, AssetList assets);

}  // namespace pb::shell::gtk
