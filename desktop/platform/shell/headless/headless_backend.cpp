// The headless backend itself: building an application, failure injection,
// the displays and pointer, the settings the driver controls, and the
// records every headless object writes.

#include "platform/shell/headless/headless_backend.hpp"

namespace pb::shell::headless {

HeadlessBackend::HeadlessBackend(ManualMainQueue& queue) : m_queue(queue) {
    // One display at scale 1.0 with the pointer at its centre: 1920 / 2 = 960 and 1080 / 2 = 540.
    m_monitors.push_back(Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0});
    m_cursor = CursorPosition{960, 540};
}
HeadlessBackend::~HeadlessBackend() = default;

// Injected failures are looked up before the application exists and while builder still holds its
// plugins, as it is moved from below. After fail("plugin.demo.setup"), a builder with a plugin
// named demo gives an error here.
Result<std::unique_ptr<App>> HeadlessBackend::build(AppBuilder builder, AppContext context) {
    for (const auto& p : builder.plugins)
        if (failing("plugin." + p.name + ".setup")) return Err{"plugin " + p.name + " failed to set up"};
    auto app = std::make_unique<HeadlessApp>(*this, std::move(builder), std::move(context));
    PB_TRY(app->runtime().setup_plugins());
    return std::unique_ptr<App>(std::move(app));
}

void HeadlessBackend::fail(const std::string& op) {
    std::lock_guard lock(m_mutex);
    // A set, so failing the same operation twice is undone by one heal.
    m_failing.insert(op);
}
void HeadlessBackend::heal(const std::string& op) {
    std::lock_guard lock(m_mutex);
    m_failing.erase(op);
}
bool HeadlessBackend::failing(const std::string& op) const {
    std::lock_guard lock(m_mutex);
    return m_failing.count(op) != 0;
}
// Takes no lock itself: failing locks m_mutex and has released it by the time the error text is
// built.
Status HeadlessBackend::check(const std::string& op) const {
    if (failing(op)) return Err{"headless: " + op + " failed"};
    return {};
}
void HeadlessBackend::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(m_mutex);
    m_monitors = std::move(monitors);
}
std::vector<Monitor> HeadlessBackend::monitors() const {
    std::lock_guard lock(m_mutex);
    // Copied under the lock, so the caller can walk the list while another thread replaces it.
    return m_monitors;
}
void HeadlessBackend::set_cursor(std::optional<CursorPosition> cursor) {
    std::lock_guard lock(m_mutex);
    m_cursor = cursor;
}
std::optional<CursorPosition> HeadlessBackend::cursor() const {
    std::lock_guard lock(m_mutex);
    return m_cursor;
}
void HeadlessBackend::set_app_data_dir(std::filesystem::path dir) {
    std::lock_guard lock(m_mutex);
    m_data_dir = std::move(dir);
}
std::optional<std::filesystem::path> HeadlessBackend::app_data_dir_override() const {
    std::lock_guard lock(m_mutex);
    return m_data_dir;
}
void HeadlessBackend::set_default_menu_titles(std::optional<std::vector<std::string>> titles) {
    std::lock_guard lock(m_mutex);
    m_menu_titles = std::move(titles);
}
std::optional<std::vector<std::string>> HeadlessBackend::default_menu_titles() const {
    std::lock_guard lock(m_mutex);
    return m_menu_titles;
}
void HeadlessBackend::set_sink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}
std::vector<std::string> HeadlessBackend::records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}
void HeadlessBackend::clear_records() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}
void HeadlessBackend::record(std::string line) {
    // The sink runs under the lock so lines from several threads stay whole
    // and in the order they were recorded.
    std::lock_guard lock(m_mutex);
    // The sink comes first because the next step moves the line away. It gets each line even when
    // records are not kept.
    if (m_sink) m_sink(line);
    if (m_keep_records) m_records.push_back(std::move(line));
}
void HeadlessBackend::keep_records(bool keep) {
    std::lock_guard lock(m_mutex);
    m_keep_records = keep;
    // Turning records off also drops those kept so far, so turning them on again starts from an
    // empty list.
    if (!keep) m_records = {};
}
// The run loop calls this step between drains of the queue; returning false ends the loop. Unlike
// the other settings it is stored without m_mutex, so set it before the loop runs.
void HeadlessBackend::set_driver(std::function<bool(HeadlessApp&)> step) {
    m_driver = std::move(step);
}

}  // namespace pb::shell::headless
