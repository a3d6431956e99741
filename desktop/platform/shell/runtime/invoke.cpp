// The invoke pipeline of the shell runtime: who may call, then the
// framework's own operations or the program's handler.

#include "platform/shell/runtime/runtime.hpp"

namespace pb::shell {
namespace {

// The framework's own operations are keyed "plugin.op"; the program's
// commands carry no dot.
bool is_framework_command(std::string_view key) {
    return key.find('.') != std::string_view::npos;
}

}  // namespace

void Runtime::invoke(IncomingCall call, InvokeResolver resolver) {
    const AccessTable& access = m_core->context().access;
    auto entries = access.check(call.command, call.window_label, call.webview_label,
                                *page_address(call.webview_label, call.page_url));
    // A sub-frame is judged with the page it lives in as well.
    if (entries && call.top_page_url &&
        !access.check(call.command, call.window_label, call.webview_label,
                      *page_address(call.webview_label, *call.top_page_url)))
        entries.reset();
    if (!entries) {
        resolver.reject(not_allowed_text(call.command));
        return;
    }
    if (is_framework_command(call.command)) {
        framework_call(call, *entries, resolver);
        return;
    }
    InvokeRequest req{std::move(call.command),
                      std::move(call.body),
                      std::move(call.window_label),
                      std::move(call.webview_label),
                      std::move(call.page_url),
                      std::move(*entries),
                      resolver};
    // The program's handler is outside code: whatever it throws becomes the
    // call's rejection (and a later not-found is ignored).
    bool handled = false;
    resolver.settle_by([&] {
        AppHandle h = handle();
        handled = m_builder.invoke && m_builder.invoke(h, req);
    });
    if (!handled) resolver.reject(not_found_text(req.command));
}

std::shared_ptr<const PageAddress> Runtime::page_address(std::string_view webview_label,
                                                         std::string_view address) {
    std::lock_guard lock(m_address_mutex);
    auto it = m_page_addresses.find(webview_label);
    if (it == m_page_addresses.end())
        it = m_page_addresses.emplace(std::string(webview_label), PageAddresses{}).first;
    return it->second.of(address);
}

void Runtime::page_loaded(std::string_view webview_label, std::string_view url) {
    std::lock_guard lock(m_address_mutex);
    auto it = m_page_addresses.find(webview_label);
    if (it == m_page_addresses.end())
        it = m_page_addresses.emplace(std::string(webview_label), PageAddresses{}).first;
    it->second.page_loaded(url);
}

void Runtime::forget_page_addresses(std::string_view webview_label) {
    std::lock_guard lock(m_address_mutex);
    if (auto it = m_page_addresses.find(webview_label); it != m_page_addresses.end())
        m_page_addresses.erase(it);
}

}  // namespace pb::shell
