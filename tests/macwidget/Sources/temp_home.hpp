/*
 * Gives a test its own directory and builds disk-backed app-group and defaults providers over it.
 * Construction only creates the two providers; install() puts them in place for this process
 * together with a manual clock, a locale and a time zone, and the destructor clears all five.
 * Tests that run the programs as child processes need only root.
 */
#pragma once
// A fresh storage root for one test, with the foundation providers pointed
// at it: both app groups entitled, defaults suites beside them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/device_locale.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "support/temp_dir.hpp"

namespace pb::macwidget::testing {

class TempHome {
public:
    TempHome() : root(m_dir.path()) {
        auto layout = foundation::StorageLayout::under(root);
        containers = std::make_shared<foundation::DiskAppGroupContainers>(
            layout.groups_dir(),
            std::vector<std::string>{std::string(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID),
                                     std::string(app_identity::app_group_id)});
        defaults = std::make_shared<foundation::DiskUserDefaults>(
            layout.defaults_dir(), std::string(app_identity::bundle_identifier));
    }
    ~TempHome() { uninstall(); }
    // A copy's destructor would clear the installed providers while the first object is still in
    // use.
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    void install(double now, foundation::DeviceLocale locale, std::string zone = "Asia/Seoul") {
        foundation::install_app_group_containers(containers);
        foundation::install_user_defaults(defaults);
        foundation::install_clock(std::make_shared<foundation::ManualClock>(now));
        foundation::install_device_locale(std::move(locale));
        foundation::install_device_time_zone(std::move(zone));
    }
    // Static because the providers are process-wide: it clears whatever is installed, whichever
    // TempHome put it there, so two installed homes must not overlap.
    static void uninstall() {
        foundation::install_app_group_containers(nullptr);
        foundation::install_user_defaults(nullptr);
        foundation::install_clock(nullptr);
        foundation::install_device_locale(std::nullopt);
        foundation::install_device_time_zone(std::nullopt);
    }

    std::filesystem::path group(std::string_view id) const { return root / "groups" / std::string(id); }

private:
    // Must stay above root, which is initialized from its path. Members go in reverse order, so
    // the directory object also outlives the provider pointers below.
    pb::testing::TempDir m_dir{"pb-widget-home"};

public:
    std::filesystem::path root;
    std::shared_ptr<foundation::DiskAppGroupContainers> containers;
    std::shared_ptr<foundation::DiskUserDefaults> defaults;
};

}  // namespace pb::macwidget::testing
