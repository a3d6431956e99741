#pragma once
// The tray's icon folders, one per run under the temporary directory: each
// names the run that made it, and a later run removes those of runs that
// have ended.

#include <filesystem>

#include "core/result.hpp"

namespace pb::shell::gtk {

// Removes the icon folders ("pb-tray-*") under `tmp` that runs of this user
// which no longer run left behind: a folder whose "owner" file names a
// process of this pid namespace that has ended, or whose pid now belongs to
// a process started at another time. A default host sweeps the temporary
// directory when it is made.
void sweep_left_folders(const std::filesystem::path& tmp);

// Makes a fresh private icon folder under the temporary directory, named
// for this run, and keeps it among this process's folders until
// remove_tray_folder.
Result<std::filesystem::path> make_tray_folder();
void remove_tray_folder(const std::filesystem::path& folder);

// Removes the icon folders the tray hosts of this process made, for an end
// that skips their own teardown. Any thread.
void remove_tray_folders_now();

}  // namespace pb::shell::gtk
