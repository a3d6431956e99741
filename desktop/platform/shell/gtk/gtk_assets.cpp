/*
 * Answers a webview's requests on the program's own scheme from an embedded list of files.
 * Registration stores the scheme and list with the web context; each request then has its address
 * parsed and looked up, and ends either with a stream over the asset's bytes or with a not-found
 * error. The list is referenced, not copied.
 */
#include "platform/shell/gtk/gtk_assets.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/boundary.hpp"

namespace pb::shell::gtk {
namespace {

struct SchemeData {
    std::string scheme;
    AssetList assets;
};

// The request doesn't take over the error, so it is freed here.
void fail_request(WebKitURISchemeRequest* request, const char* why) noexcept {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Exceptions must not pass into WebKit's C code; a failure inside ends the request through the
// fallback instead.
void serve(WebKitURISchemeRequest* request, gpointer user_data) noexcept {
    const auto failed = [request]() noexcept { fail_request(request, "asset request failed"); };
    boundary_call({"gtk", "asset request failed"}, failed, [&] {
        const auto* data = static_cast<const SchemeData*>(user_data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        auto url = parse_url(uri ? uri : "");
        const EmbeddedAsset* asset = url.ok() ? find_asset(data->assets, data->scheme, *url) : nullptr;
        if (!asset) {
            fail_request(request, (std::string("no such file: ") + (uri ? uri : "")).c_str());
            return;
        }
        // The bytes are static: the stream reads them in place.
        GInputStream* stream =
            g_memory_input_stream_new_from_data(asset->data, static_cast<gssize>(asset->size), nullptr);
        const std::string mime(asset->mime);
        webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(asset->size), mime.c_str());
        g_object_unref(stream);
    });
}

}  // namespace

const EmbeddedAsset* find_asset(AssetList assets, std::string_view scheme, const ParsedUrl& url) {
    // Any port or user name rules the address out, even with the right host.
    if (url.scheme != scheme || !url.host || *url.host != "localhost" || url.port || !url.username.empty())
        return nullptr;
    std::string_view path = url.path;
    // Only the root has an index page: "/docs/" is looked up as it stands.
    if (path.empty() || path == "/") path = "/index.html";
    for (const auto& a : assets)
        if (a.path == path) return &a;
    return nullptr;
}

void register_asset_scheme(WebKitWebContext* context, const std::string& scheme, AssetList assets) {
    auto* data = new SchemeData{scheme, assets};
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, data,
                                           [](gpointer p) { delete static_cast<SchemeData*>(p); });
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          scheme.c_str());
}

}  // namespace pb::shell::gtk
