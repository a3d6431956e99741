#pragma once
// Installing an update package on Linux. The package is a gzip'd tar of the
// application directory's contents. It is unpacked into a fresh directory
// beside the installed one and then swapped into place by renames, so the old
// version stays whole until the new one is complete. Absolute paths, ".."
// components, links that lead outside the new directory and special files are
// refused.

#include <filesystem>

#include "core/result.hpp"
#include "platform/shell/updater/updater_service.hpp"

namespace pb::shell::updater {

struct InstallTarget {
    std::filesystem::path app_dir;     // the installed application directory
    std::filesystem::path executable;  // the program, relative to app_dir
};

// The target of the running program: the directory that holds it.
Result<InstallTarget> running_install_target();

// Unpacks `package` into the existing, empty directory `into`.
Status unpack_package(const Bytes& package, const std::filesystem::path& into);

// Unpacks beside target.app_dir, checks that the program is there and swaps
// the new directory into place. The error text is for the user.
Status install_package(const Bytes& package, const InstallTarget& target);

}  // namespace pb::shell::updater
