#pragma once
// Folders of the fuzz process's own under the system's temporary folder
// (the tests' TempDir), removed when the process exits, so neither a replay
// nor a libFuzzer run leaves them behind.

#include <deque>
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace pb::fuzz {

inline std::filesystem::path scratch_folder(const std::string& prefix) {
    // Destroyed, with the folders, as the process exits.
    static std::deque<pb::testing::TempDir> folders;
    return folders.emplace_back(prefix).path();
}

}  // namespace pb::fuzz
