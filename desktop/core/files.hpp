#pragma once
// Files: whole-file reads with a size limit, atomic replacement through a
// temporary sibling, and directory creation.
//
// Reads never block and never take anything but a regular file: a FIFO, a
// socket, a device or a directory in a file's place reads as unreadable.
// Writes never go through a link or a file planted at a temporary's name: a
// temporary is always a file this call created.
//
// No sync to disk is forced: the product's file rules force none.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pb::files {

// A regular file open for reading; the descriptor closes with the object.
class ReadableFile {
public:
    ReadableFile(int fd, std::uintmax_t size) : m_fd(fd), m_size(size) {}
    ReadableFile(ReadableFile&& other) noexcept : m_fd(other.m_fd), m_size(other.m_size) { other.m_fd = -1; }
    ReadableFile& operator=(ReadableFile&&) = delete;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    int fd() const { return m_fd; }
    // The size when it was opened; the file may still grow or shrink.
    std::uintmax_t size() const { return m_size; }

private:
    int m_fd;
    std::uintmax_t m_size;
};

// Opens `path` for reading, following a symbolic link, without waiting on a
// FIFO or device; anything but a regular file fails ("cannot read <path>:
// not a regular file", or "Is a directory").
Result<ReadableFile> open_readable(const std::filesystem::path& path);

// Reads what is left of `file` to its end, asking for at most `max_bytes` + 1
// bytes whatever size the file reported: more fails with "file too large".
// `path` names the file in a read error.
Result<std::string> read_rest(const ReadableFile& file, const std::filesystem::path& path,
                              std::size_t max_bytes);

// Reads the whole regular file. Fails when it cannot be opened by
// open_readable, cannot be read, or is larger than `max_bytes` ("file too
// large"), whether or not its size said so.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes = std::size_t(64)
                                                                                         << 20);

// Writes `bytes` to the named sibling `temporary` and renames it over
// `target`. Whatever is found at `temporary` (a crash's leftover, a link) is
// removed first, never written through; the temporary is then created
// exclusively. When the rename fails the temporary is deleted; when writing
// the temporary fails it may be left behind.
Status replace_via(const std::filesystem::path& target, const std::filesystem::path& temporary,
                   std::string_view bytes);

// How replace_atomically and remove_file treat the target's folder.
struct ReplaceOptions {
    // The folder itself may not be a symbolic link (links above it are
    // followed): a link there is neither written nor written through, and
    // the call fails ("cannot replace <target>: Too many levels of symbolic
    // links").
    bool folder_not_a_link = false;
};

// The same through a hidden temporary beside the target with a random name
// (".<name>.tmp-<run stamp>-<random>", core/dead_run.hpp), for files without
// a named temporary. The folder is opened once and the temporary created,
// written and renamed in it by descriptor. Each replacement first removes
// the temporaries that writers no longer running (killed between writing and
// renaming) left beside the target.
Status replace_atomically(const std::filesystem::path& target, std::string_view bytes,
                          const ReplaceOptions& options = {});

// Removes the name `target` (a link only loses its name; an empty directory
// goes too); nothing there is fine. Without `folder_not_a_link`, or when
// the folder is no link, as std::filesystem::remove.
Status remove_file(const std::filesystem::path& target, const ReplaceOptions& options = {});

// Creates the directory and its missing parents; an existing directory is fine.
Status create_directories(const std::filesystem::path& dir);

}  // namespace pb::files
