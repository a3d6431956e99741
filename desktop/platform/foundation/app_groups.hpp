#pragma once
// App-group containers: a directory per app group that the desktop program
// and the widget extension share.
//
// A lookup gives nothing when the group is not entitled (not listed in the
// configuration) or its directory cannot be had, as the platform's container
// lookup answers nil. The disk backend keeps each container at
// <groups dir>/<group id>/ and creates it on demand.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pb::foundation {

class AppGroupContainers {
public:
    virtual ~AppGroupContainers() = default;
    // The container directory of `group_id`, or nothing.
    virtual std::optional<std::filesystem::path> container(std::string_view group_id) = 0;
};

// Group ids and suite names are used as one path component: non-empty, not
// "." or "..", no '/', no NUL. Other names never have a container or suite.
bool is_safe_path_component(std::string_view name);

class DiskAppGroupContainers final : public AppGroupContainers {
public:
    // Containers under `groups_dir` for the listed groups only.
    DiskAppGroupContainers(std::filesystem::path groups_dir, std::vector<std::string> entitled_groups);

    std::optional<std::filesystem::path> container(std::string_view group_id) override;

    // Failure injection for tests and the headless driver.
    // An unavailable group gives no container at all.
    void set_unavailable(std::string_view group_id, bool unavailable);
    // An unwritable group gives a container path that cannot be created,
    // written or read ("/dev/null/<group id>": every operation under it fails
    // with "Not a directory", also for root).
    void set_unwritable(std::string_view group_id, bool unwritable);

    const std::filesystem::path& groups_dir() const { return m_groups_dir; }

private:
    std::filesystem::path m_groups_dir;
    std::vector<std::string> m_entitled;
    mutable std::mutex m_mutex;
    std::set<std::string, std::less<>> m_unavailable;
    std::set<std::string, std::less<>> m_unwritable;
};

// The process-wide provider. Until one is installed, the first use creates a
// disk provider for the two app groups of app_identity under the layout that
// the environment gives (or one without any container when the environment
// gives no place). install_* replaces it; the previous one stays alive for
// callers that still hold it.
void install_app_group_containers(std::shared_ptr<AppGroupContainers> provider);
std::shared_ptr<AppGroupContainers> app_group_containers();

}  // namespace pb::foundation
