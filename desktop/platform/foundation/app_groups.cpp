/*
 * Maps an app group id to a directory on disk and supplies the default process-wide provider. A
 * lookup checks the name, then the entitled groups, then the injected failures, and touches the
 * disk only after all three. The two failure sets are the only state that changes after
 * construction, and the mutex guards them.
 */
#include "platform/foundation/app_groups.hpp"

#include <algorithm>
#include <system_error>

#include "core/process_service.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/storage_layout.hpp"

namespace pb::foundation {

// The name is joined to a directory, so a slash or ".." could lead outside it, and a NUL would cut
// the path short in system calls.
bool is_safe_path_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

DiskAppGroupContainers::DiskAppGroupContainers(std::filesystem::path groups_dir,
                                               std::vector<std::string> entitled_groups)
    : m_groups_dir(std::move(groups_dir)), m_entitled(std::move(entitled_groups)) {}

std::optional<std::filesystem::path> DiskAppGroupContainers::container(std::string_view group_id) {
    if (!is_safe_path_component(group_id)) return std::nullopt;
    if (std::find(m_entitled.begin(), m_entitled.end(), group_id) == m_entitled.end()) return std::nullopt;
    {
        // The lock covers only the set lookups, so directory creation does not hold up other
        // callers. A group in both sets counts as unavailable, because that set is checked first.
        std::lock_guard lock(m_mutex);
        if (m_unavailable.count(group_id) != 0) return std::nullopt;
        if (m_unwritable.count(group_id) != 0)
            return std::filesystem::path("/dev/null") / std::string(group_id);
    }
    std::filesystem::path dir = m_groups_dir / std::string(group_id);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing directory is no error for create_directories. Both calls report through `ec`, so
    // a file system failure gives nothing instead of throwing.
    if (ec || !std::filesystem::is_directory(dir, ec)) return std::nullopt;
    return dir;
}

void DiskAppGroupContainers::set_unavailable(std::string_view group_id, bool unavailable) {
    std::lock_guard lock(m_mutex);
    if (unavailable) {
        m_unavailable.emplace(group_id);
    } else if (auto it = m_unavailable.find(group_id); it != m_unavailable.end()) {
        // Clearing a group that was never set does nothing. The lookup takes the string_view
        // directly because the set compares with std::less<>.
        m_unavailable.erase(it);
    }
}

void DiskAppGroupContainers::set_unwritable(std::string_view group_id, bool unwritable) {
    std::lock_guard lock(m_mutex);
    if (unwritable) {
        m_unwritable.emplace(group_id);
    } else if (auto it = m_unwritable.find(group_id); it != m_unwritable.end()) {
        m_unwritable.erase(it);
    }
}

namespace {

class NoContainers final : public AppGroupContainers {
public:
    std::optional<std::filesystem::path> container(std::string_view) override { return std::nullopt; }
};

std::shared_ptr<AppGroupContainers> default_provider() {
    auto layout = storage_layout_from_environment(process_environment());
    if (!layout.ok()) return std::make_shared<NoContainers>();
    // The provider owns its ids as strings, so the constants are copied.
    std::vector<std::string> groups(app_identity::app_group_ids.begin(), app_identity::app_group_ids.end());
    return std::make_shared<DiskAppGroupContainers>(layout->groups_dir(), std::move(groups));
}

}  // namespace

PB_SHARED_SERVICE(AppGroupContainers, app_group_containers, default_provider);

}  // namespace pb::foundation
