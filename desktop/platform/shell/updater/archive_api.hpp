#pragma once
// The libarchive functions the package installer calls, loaded at run time.

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "core/result.hpp"

namespace pb::shell::updater {

// Each entry names a function of archive.h or archive_entry.h; its slot has
// that function's type.
#define PB_ARCHIVE_FUNCTIONS(X)         \
    X(archive_error_string)             \
    X(archive_set_error)                \
    X(archive_read_new)                 \
    X(archive_read_free)                \
    X(archive_read_support_filter_gzip) \
    X(archive_read_support_format_tar)  \
    X(archive_read_open)                \
    X(archive_read_open_memory)         \
    X(archive_read_next_header)         \
    X(archive_read_data_block)          \
    X(archive_write_disk_new)           \
    X(archive_write_disk_set_options)   \
    X(archive_write_header)             \
    X(archive_write_data_block)         \
    X(archive_write_finish_entry)       \
    X(archive_write_close)              \
    X(archive_write_free)               \
    X(archive_entry_pathname)           \
    X(archive_entry_copy_pathname)      \
    X(archive_entry_hardlink)           \
    X(archive_entry_copy_hardlink)      \
    X(archive_entry_symlink)            \
    X(archive_entry_filetype)           \
    X(archive_entry_perm)               \
    X(archive_entry_set_perm)           \
    X(archive_entry_size)               \
    X(archive_entry_size_is_set)

struct ArchiveApi {
#define PB_ARCHIVE_SLOT(name) decltype(&::name) name = nullptr;
    PB_ARCHIVE_FUNCTIONS(PB_ARCHIVE_SLOT)
#undef PB_ARCHIVE_SLOT
};

// The soname of the libarchive the build was made against.
std::string archive_soname();

// That libarchive (or a test's stand-in for it), loaded on the first call,
// from any thread; every later call gets the same answer.
Result<const ArchiveApi*> archive_api();

}  // namespace pb::shell::updater
