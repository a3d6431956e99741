#pragma once
// The shell framework's updater service: it builds an updater from the
// configured settings (check the release manifest, download and verify the
// package, install it) and restarts the application.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace pb::shell {

// The updater section of the built-in configuration.
struct UpdaterSettings {
    std::vector<std::string> endpoints;  // https addresses of the release manifest
    std::string pubkey;                  // Base64 of a minisign public-key file
};

using Bytes = std::vector<std::uint8_t>;

// A newer release found by a check.
struct Update {
    std::string version;          // canonical semantic version, no leading "v"
    std::string current_version;  // the running version it was compared with
    std::string target;           // the platform key that was used
    std::string download_url;
    std::string signature;  // Base64 of the minisign signature file
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
};

class Updater {
public:
    virtual ~Updater() = default;
    // Nothing when no newer release exists.
    virtual Result<std::optional<Update>> check() = 0;
    // The whole package, already verified against the configured public key.
    virtual Result<Bytes> download(const Update& update) = 0;
    // Replaces the installed application with the package. The error text is
    // shown to the user.
    virtual Status install(const Update& update, const Bytes& package) = 0;
};

class UpdaterService {
public:
    virtual ~UpdaterService() = default;
    // An updater built from `settings` for the running `current_version`.
    virtual Result<std::unique_ptr<Updater>> updater(const UpdaterSettings& settings,
                                                     std::string_view current_version) = 0;
    // Ends this process and starts the installed program in its place. Called
    // off the main thread; the real service never returns from it.
    virtual void restart() = 0;
};

}  // namespace pb::shell
