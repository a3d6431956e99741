#pragma once
// The one way tests read a whole file.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace pb::testing {

// The file's bytes; nothing when it cannot be opened.
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's bytes, empty when it cannot be opened (for a comparison that
// fails either way).
inline std::string file_text(const std::filesystem::path& path) {
    return read_file(path).value_or(std::string());
}

}  // namespace pb::testing
