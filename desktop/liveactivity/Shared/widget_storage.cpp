/*
 * Answers the widgets' storage lookups from the platform's app-group containers and user-defaults
 * suites. A missing provider, group or suite comes back as none instead of an error, so callers
 * handle a single kind of absence.
 */
#include "liveactivity/Shared/widget_storage.hpp"

#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace pb::liveactivity {

std::optional<std::filesystem::path> PlatformWidgetStorage::containerDirectory(
    std::string_view groupID) const {
    auto containers = foundation::app_group_containers();
    if (!containers) return std::nullopt;
    return containers->container(groupID);
}

std::optional<std::string> PlatformWidgetStorage::defaultsString(std::string_view suite,
                                                                 std::string_view key) const {
    // None arises at three points here: no defaults provider, a suite that does not open, or no
    // text under the key.
    auto defaults = foundation::user_defaults();
    if (!defaults) return std::nullopt;
    auto opened = defaults->suite(suite);
    if (!opened) return std::nullopt;
    return opened->string(key);
}

const WidgetStorage& platformWidgetStorage() {
    // Stateless; never destroyed, so late callers at exit still find it.
    static const auto* storage = new PlatformWidgetStorage();
    return *storage;
}

}  // namespace pb::liveactivity
