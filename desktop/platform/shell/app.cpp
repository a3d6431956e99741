/*
 * Collects what an application is built from. Each builder call notes a label, stores its argument
 * and returns the builder for chaining. Plugins accumulate in call order, while a hook or handler
 * set twice keeps only the last value, though both calls stay in the registrations.
 */
#include "platform/shell/app.hpp"

namespace pb::shell {

AppBuilder& AppBuilder::plugin(Plugin p) {
    // The name must be read before the next line moves the plugin away.
    m_registrations.push_back("plugin:" + p.name);
    plugins.push_back(std::move(p));
    return *this;
}
AppBuilder& AppBuilder::invoke_handler(InvokeHandler h) {
    m_registrations.emplace_back("invoke_handler");
    invoke = std::move(h);
    return *this;
}
AppBuilder& AppBuilder::on_page_load(PageLoadHook h) {
    m_registrations.emplace_back("hook:page_load");
    page_load = std::move(h);
    return *this;
}
AppBuilder& AppBuilder::on_web_content_terminated(WebContentTerminatedHook h) {
    m_registrations.emplace_back("hook:web_content_terminated");
    web_content_terminated = std::move(h);
    return *this;
}
AppBuilder& AppBuilder::on_menu_event(MenuEventHook h) {
    m_registrations.emplace_back("hook:menu_event");
    menu_event = std::move(h);
    return *this;
}
AppBuilder& AppBuilder::setup(SetupHook h) {
    m_registrations.emplace_back("hook:setup");
    setup_hook = std::move(h);
    return *this;
}
AppBuilder& AppBuilder::on_window_event(WindowEventHook h) {
    m_registrations.emplace_back("hook:window_event");
    window_event = std::move(h);
    return *this;
}

// The framework's plugins carry no navigation decision (they allow every
// navigation); their operations are the backend's.
Plugin notification_plugin() {
    // Both functions stay empty; calling an empty std::function throws, so they must be tested
    // first.
    return Plugin{"notification", {}, {}};
}
Plugin dialog_plugin() {
    return Plugin{"dialog", {}, {}};
}
Plugin opener_plugin() {
    return Plugin{"opener", {}, {}};
}
Plugin updater_plugin() {
    return Plugin{"updater", {}, {}};
}

}  // namespace pb::shell
