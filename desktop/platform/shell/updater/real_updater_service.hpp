#pragma once
// The updater service of this machine: libcurl for HTTP, minisign signatures
// on libsodium, gzip'd tar packages through libarchive, and a Restarter.

#include <memory>
#include <optional>

#include "platform/shell/updater/http_client.hpp"
#include "platform/shell/updater/package_install.hpp"
#include "platform/shell/updater/restart.hpp"
#include "platform/shell/updater/updater_service.hpp"

namespace pb::shell::updater {

struct RealUpdaterOptions {
    HttpOptions http;
    // Where updates go; by default the directory of the running program.
    std::optional<InstallTarget> install_target;
};

// Builds the service. libcurl and libarchive are loaded when an update pass
// first needs them, on its thread, so building the service costs the
// program's start nothing.
std::unique_ptr<UpdaterService> make_updater_service(std::shared_ptr<Restarter> restarter,
                                                     RealUpdaterOptions options = {});

// The User-Agent of the updater's requests.
std::string user_agent(std::string_view current_version);

}  // namespace pb::shell::updater
