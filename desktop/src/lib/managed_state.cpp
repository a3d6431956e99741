/*
 * Holds process-wide values shared between threads, each behind its own mutex, and resolves file
 * names in the application's data directory.
 */
#include "src/lib/managed_state.hpp"

#include "core/files.hpp"

namespace pb {

bool SharedAppHandle::set(const shell::AppHandle& handle) {
    std::lock_guard lock(m_mutex);
    // The first handle wins; later calls return false and leave it in place.
    if (m_handle) return false;
    m_handle = handle;
    return true;
}

std::optional<shell::AppHandle> SharedAppHandle::get() const {
    std::lock_guard lock(m_mutex);
    return m_handle;
}

SharedAppHandle& shared_app_handle() {
    static auto* cell = new SharedAppHandle();  // never destroyed
    return *cell;
}

void PendingOpenUrls::push(std::string url) {
    std::lock_guard lock(m_mutex);
    // When full, the oldest URL is dropped to make room, so the size never exceeds kCapacity.
    if (m_urls.size() >= kCapacity) m_urls.pop_front();
    m_urls.push_back(std::move(url));
}

std::vector<std::string> PendingOpenUrls::drain() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out(std::make_move_iterator(m_urls.begin()),
                                 std::make_move_iterator(m_urls.end()));
    // Moving out leaves emptied strings in the queue; without this the next drain would return
    // them.
    m_urls.clear();
    return out;
}

PendingOpenUrls& pending_open_urls() {
    static auto* queue = new PendingOpenUrls();  // never destroyed
    return *queue;
}

std::optional<std::filesystem::path> app_data_file(const shell::AppHandle& app, std::string_view name) {
    auto dir = app.app_data_dir();
    // The directory is created on demand, though the file itself may not exist.
    if (!dir.ok() || !files::create_directories(*dir).ok()) return std::nullopt;
    return *dir / name;
}

}  // namespace pb
