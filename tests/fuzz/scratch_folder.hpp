#pragma once
// Folders of the fuzz process's own under the system's temporary folder,
// emptied when made and removed when the process exits, so neither a replay
// nor a libFuzzer run leaves them behind.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace pb::fuzz {

inline std::filesystem::path scratch_folder(const std::string& prefix) {
    // Never destroyed: the exit handler still reads it.
    static std::vector<std::filesystem::path>* folders = [] {
        auto* made = new std::vector<std::filesystem::path>();
        std::atexit([] {
            std::error_code ignored;
            for (const auto& folder : *folders) std::filesystem::remove_all(folder, ignored);
        });
        return made;
    }();
    auto folder = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    folders->push_back(folder);
    return folder;
}

}  // namespace pb::fuzz
