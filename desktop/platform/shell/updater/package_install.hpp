#pragma once
// Installing an update package on Linux. The package is a gzip'd tar of the
// application directory's contents. It is unpacked into a fresh directory
// beside the installed one and then swapped into place by renames, so the old
// version stays whole until the new one is complete. Absolute paths, ".."
// components, links that lead outside the new directory, hard links that
// carry data and special files are refused.

#include <filesystem>

#include "core/result.hpp"
#include "platform/shell/updater/minisign.hpp"
#include "platform/shell/updater/updater_service.hpp"

namespace pb::shell::updater {

struct InstallTarget {
    std::filesystem::path app_dir;     // the installed application directory
    std::filesystem::path executable;  // the program, relative to app_dir
};

// The target of the running program: the directory that holds it.
Result<InstallTarget> running_install_target();

// Whether install_package could put a new app in place of target.app_dir:
// the folder that holds it must be writable by this process (the new app is
// made beside the old one and swapped in by renames). The error names the
// application folder and the one that cannot be written.
Status check_replaceable(const InstallTarget& target);

// Unpacks `package` into the existing, empty directory `into`.
Status unpack_package(const Bytes& package, const std::filesystem::path& into);

// Unpacks beside target.app_dir, checks that the program is there and swaps
// the new directory into place. The error text is for the user.
Status install_package(const Bytes& package, const InstallTarget& target);
// The same from the open package file `package`, read from its start through
// this descriptor. Every byte read, to the file's end, goes through `recheck`
// (fresh, for the signature the package was verified with): the new app is
// put in place only when the bytes unpacked pass it again, and its failure
// is the install's error.
Status install_package_fd(int package, const InstallTarget& target, StreamingVerifier& recheck);

// A new, empty file for a download, open for reading and writing: the caller
// closes `fd` and removes `path`.
struct DownloadFile {
    std::filesystem::path path;
    int fd = -1;
};

// Makes the file beside target.app_dir as ".<app>.update-<run stamp>-XXXXXX.download",
// so the sweep that removes the staging folders of installs whose process has
// ended removes the downloads they left as well. When that folder cannot be
// found or written the file goes to the system's temporary folder instead:
// the install then reports the folder as it would for a package in memory.
Result<DownloadFile> create_download_file(const InstallTarget& target);

}  // namespace pb::shell::updater
