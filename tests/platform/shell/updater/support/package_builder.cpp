#include "platform/shell/updater/support/package_builder.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <stdexcept>

namespace pb::test {

namespace {

// Appends what the archive writes, so a package of any size is kept whole.
la_ssize_t append_block(archive*, void* out, const void* data, size_t size) {
    auto* bytes = static_cast<pb::shell::Bytes*>(out);
    bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data),
                  static_cast<const std::uint8_t*>(data) + size);
    return static_cast<la_ssize_t>(size);
}

}  // namespace

pb::shell::Bytes make_tar_gz(const std::vector<TarEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // Like a file: the last block is not padded.
    archive_write_set_bytes_in_last_block(a, 1);
    pb::shell::Bytes out;
    if (archive_write_open(a, &out, nullptr, &append_block, nullptr) != ARCHIVE_OK)
        throw std::runtime_error("archive_write_open failed");
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, static_cast<__LA_MODE_T>(e.mode));
        switch (e.type) {
            case TarEntry::Type::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
                break;
            case TarEntry::Type::Dir:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case TarEntry::Type::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.target.c_str());
                break;
            case TarEntry::Type::Hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.target.c_str());
                break;
            case TarEntry::Type::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        if (archive_write_header(a, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
        if (e.type == TarEntry::Type::File && !e.content.empty() &&
            archive_write_data(a, e.content.data(), e.content.size()) !=
                static_cast<la_ssize_t>(e.content.size()))
            throw std::runtime_error(archive_error_string(a));
        archive_entry_free(entry);
    }
    if (archive_write_close(a) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
    archive_write_free(a);
    return out;
}

std::vector<TarEntry> sample_app(const std::string& version) {
    using T = TarEntry::Type;
    return {
        {T::File, "plumeboard-desktop", "#!/bin/sh\necho " + version + "\n", "", 0755},
        {T::Dir, "lib", "", "", 0755},
        {T::File, "lib/libplume.so.1", "library " + version, "", 0644},
        {T::Symlink, "lib/libplume.so", "", "libplume.so.1", 0777},
        {T::File, "VERSION", version, "", 0644},
    };
}

}  // namespace pb::test
