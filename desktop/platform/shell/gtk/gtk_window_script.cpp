// What the window's webview runs: scripts in the page's world or the
// bridge's, async calls for tests and tools, reloads and zoom.

#include <memory>
#include <string>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_window_parts.hpp"

namespace pb::shell::gtk {

namespace window_detail {

// A null pointer, undefined and a value that JSC can't turn into JSON come back as the text
// "null", so a caller gets something to parse in each case.
std::string json_of(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value)) return "null";
    char* text = jsc_value_to_json(value, 0);
    std::string out = text ? text : "null";
    // JSC hands over a newly allocated string. It is freed once copied, and g_free accepts null.
    g_free(text);
    return out;
}

// Gives the bare characters, where json_of would add quotes and escapes: the script string hi is
// hi here and "hi" there. The value must not be null, as there is no check.
std::string text_of(JSCValue* value) {
    char* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

}  // namespace window_detail

using window_detail::json_of;

Status GtkWebviewWindow::eval_impl(const std::string& script) {
    return on_gtk([&script](Widgets& w) -> Status {
        // The null world name runs the script in the page's own world. With no callback its result
        // or exception is dropped, so an ok status only says that the script was handed to WebKit.
        webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
        return {};
    });
}

Status GtkWebviewWindow::emit(const std::string& event, const std::string& payload_json,
                              const std::vector<long>& listener_ids) {
    // An empty string is not valid JSON, so an event without a payload carries null.
    const std::string script = emit_script(event, payload_json.empty() ? "null" : payload_json, listener_ids);
    return on_gtk([&script](Widgets& w) -> Status {
        // Runs in the world named by kBridgeWorld, apart from the globals of the page's scripts.
        webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()),
                                            kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
        return {};
    });
}

void GtkWebviewWindow::call_async(const std::string& body, std::function<void(Result<std::string>)> done) {
    // On the heap because the script's result arrives after this method has returned. While the
    // pointer is set, this method owns the function.
    auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
    Status st = on_gtk([&](Widgets& w) -> Status {
        webkit_web_view_call_async_javascript_function(
            w.view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                // Takes ownership back from the user data, so the function is freed even if it
                // throws.
                std::unique_ptr<std::function<void(Result<std::string>)>> cb(
                    static_cast<std::function<void(Result<std::string>)>*>(data));
                GError* error = nullptr;
                JSCValue* value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                boundary_call({"gtk", "script result failed"}, [&] {
                    if (!value) {
                        (*cb)(Err{error ? error->message : "the script failed"});
                    } else {
                        (*cb)(json_of(value));
                    }
                });
                // Released outside the boundary call, so a throwing callback does not leak them.
                if (value) g_object_unref(value);
                if (error) g_error_free(error);
            },
            callback);
        // WebKit's callback owns the function from here on.
        callback = nullptr;
        return {};
    });
    // Still set only if the lambda never ran, for example because the window is gone. The caller
    // is then answered here, so done is not left waiting.
    if (callback) {
        (*callback)(Err{st.ok() ? std::string("the script did not run") : st.error()});
        delete callback;
    }
}

Status GtkWebviewWindow::reload_impl() {
    return on_gtk([](Widgets& w) -> Status {
        webkit_web_view_reload(w.view);
        return {};
    });
}

Status GtkWebviewWindow::set_zoom_impl(double factor) {
    return on_gtk([factor](Widgets& w) -> Status {
        webkit_web_view_set_zoom_level(w.view, factor);
        return {};
    });
}

double GtkWebviewWindow::zoom_level() const {
    auto z =
        query<double>([](Widgets& w) -> Result<double> { return webkit_web_view_get_zoom_level(w.view); });
    // 0.0 stands for a failed query, not for a zoom level.
    return z.ok() ? *z : 0.0;
}

Result<std::string> GtkWebviewWindow::url_impl() const {
    return query<std::string>([](Widgets& w) -> Result<std::string> {
        // The URI is null until something has been loaded, and that is given as an empty string.
        const char* uri = webkit_web_view_get_uri(w.view);
        return std::string(uri ? uri : "");
    });
}

}  // namespace pb::shell::gtk
