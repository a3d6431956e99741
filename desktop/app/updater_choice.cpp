/*
 * Maps the build's PB_SELF_UPDATE to a choice, and a choice to an updater service; a macro left
 * undefined or 0 gives Off and the headless service.
 */
#include "app/updater_choice.hpp"

#include "platform/shell/headless/headless_updater.hpp"
#include "src/lib/updater_glue.hpp"

namespace pb::app {

SelfUpdate built_self_update() {
#if PB_SELF_UPDATE
    return SelfUpdate::On;
#else
    return SelfUpdate::Off;
#endif
}

std::shared_ptr<shell::UpdaterService> desktop_updater_service(SelfUpdate choice) {
    if (choice == SelfUpdate::Off) return std::make_shared<shell::headless::HeadlessUpdaterService>();
    return make_app_updater_service();
}

}  // namespace pb::app
