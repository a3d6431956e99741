#pragma once
// Who updates the desktop program: the program itself (its launch's update
// pass, for a program in a folder its user owns) or the package manager
// (a system package: the pass runs against a service that reports no
// update and reaches nothing).

#include <memory>

#include "platform/shell/updater/updater_service.hpp"

namespace pb::app {

enum class SelfUpdate { Off, On };

// The choice the build made (PB_SELF_UPDATE).
SelfUpdate built_self_update();

// The updater service of a desktop run for `choice`; call on the main thread
// before setup.
std::shared_ptr<shell::UpdaterService> desktop_updater_service(SelfUpdate choice);

}  // namespace pb::app
