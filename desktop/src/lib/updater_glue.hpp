#pragma once
// The updater service of a desktop (non-headless) run: the real service on
// libcurl, trusting the certificate authorities the build names
// (PB_UPDATER_CA_FILE, else the system's), with a restart that asks the main
// loop to exit and then executes the installed program.

#include <memory>

#include "platform/shell/updater/updater_service.hpp"

namespace pb {

// Call on the main thread before setup (it initialises libcurl). A restart
// asks the application in SharedAppHandle to exit with code 0; the
// executable then calls shell::updater::exec_pending_restart() on its way
// out. When the running program cannot be found, the service reports the
// updater unavailable and the pass says so.
std::shared_ptr<shell::UpdaterService> make_app_updater_service();

}  // namespace pb
