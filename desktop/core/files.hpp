#pragma once
// Files: whole-file reads with a size limit, atomic replacement through a
// named temporary sibling, and directory creation.
//
// No sync to disk is forced: the product's file rules force none.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pb::files {

// Reads the whole file. Fails when it cannot be read or is larger than
// `max_bytes` ("file too large").
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes = std::size_t(64)
                                                                                         << 20);

// Writes `bytes` to `temporary` (creating or truncating it) and renames it over
// `target`. When the rename fails the temporary is deleted; when writing the
// temporary fails it may be left behind.
Status replace_via(const std::filesystem::path& target, const std::filesystem::path& temporary,
                   std::string_view bytes);

// replace_via with a unique hidden temporary beside the target
// (".<name>.tmp-<pid>-<n>"), for files without a named temporary. Each
// replacement first removes the temporaries that writers no longer running
// (killed between writing and renaming) left beside the target.
Status replace_atomically(const std::filesystem::path& target, std::string_view bytes);

// Creates the directory and its missing parents; an existing directory is fine.
Status create_directories(const std::filesystem::path& dir);

}  // namespace pb::files
