/*
 * Turns a list of entries into the bytes of a gzip'd tar, held in memory from start to end. Lists
 * normally go entry by entry through libarchive's pax writer, whose output a callback appends to a
 * byte vector. As soon as one hard link carries content, the whole list is instead laid out as a
 * tar by hand and then compressed through libarchive's raw format. Both ways keep the order of the
 * entries and pass paths and link targets on unchecked, and both report a libarchive failure by
 * throwing std::runtime_error.
 */
#include "platform/shell/updater/support/package_builder.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace pb::test {

namespace {

// Appends what the archive writes, so a package of any size is kept whole.
la_ssize_t append_block(archive*, void* out, const void* data, size_t size) {
    // The pointer is the vector given to archive_write_open, so that vector must outlive the
    // archive. Returning the full size tells libarchive that the block was taken whole; a smaller
    // count would mean a partial write.
    auto* bytes = static_cast<pb::shell::Bytes*>(out);
    bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data),
                  static_cast<const std::uint8_t*>(data) + size);
    return static_cast<la_ssize_t>(size);
}

// One 512-byte ustar header; the numbers in octal.
std::string ustar_header(const std::string& name, char type, std::size_t size, int mode,
                         const std::string& link) {
    // The header starts as 512 NULs, so fields that are not set, and the tails of short ones, are
    // already filled.
    std::string h(512, '\0');
    const auto put = [&h](std::size_t at, std::size_t width, const std::string& text) {
        // Replaces as many characters as it inserts, which keeps the header at 512 bytes. Text
        // longer than its field is cut: a name keeps its first 100 bytes.
        h.replace(at, std::min(width, text.size()), text.substr(0, width));
    };
    // Writes width - 1 zero-padded digits and leaves the field's last byte NUL. Mode 0644 in a
    // field of 8 becomes "0000644" and a NUL.
    const auto octal = [&put](std::size_t at, std::size_t width, unsigned long long value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%0*llo", static_cast<int>(width - 1), value);
        put(at, width - 1, buffer);
    };
    put(0, 100, name);
    octal(100, 8, static_cast<unsigned>(mode));
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, size);
    // A fixed modification time, so equal entries give an equal tar on each run.
    octal(136, 12, 1700000000);
    h[156] = type;
    put(157, 100, link);
    put(257, 6, std::string("ustar\0", 6));
    put(263, 2, "00");
    // The checksum is defined over the header with its own field read as eight spaces, so they go
    // in before the sum, and the sum comes after the other fields are set. A field changed later
    // would make the header invalid.
    put(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%06o", sum);
    // Six digits and a NUL replace seven of the eight spaces, and the last space stays, as the
    // format has it. The largest possible sum, 512 * 255 = 130560, is 377000 in octal and still
    // fits six digits.
    h.replace(148, 7, std::string(buffer, 6) + '\0');
    return h;
}

// Fills the data up to whole 512-byte blocks, the unit of a tar: 1 byte becomes 512, 513 become
// 1024, while 512 and 0 stay as they are.
std::string padded(std::string data) {
    data.resize((data.size() + 511) / 512 * 512, '\0');
    return data;
}

// A pax record "<length> key=value\n", the length counting itself.
std::string pax_record(const std::string& key, const std::string& value) {
    // The length counts its own digits, so it is searched upwards from the smallest possible
    // value. For size=100 the body has 10 characters: 11 fails because 2 + 10 is 12, then 12 fits
    // and gives "12 size=100\n".
    const std::string body = " " + key + "=" + value + "\n";
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length) ++length;
    return std::to_string(length) + body;
}

// A tar written header by header, for what libarchive's writer will not
// write: a hard link that carries data, announced by a pax header as pax
// allows.
std::string handmade_tar(const std::vector<TarEntry>& entries) {
    std::string out;
    for (const auto& e : entries) {
        switch (e.type) {
            case TarEntry::Type::File:
                out += ustar_header(e.path, '0', e.content.size(), e.mode, "") + padded(e.content);
                break;
            case TarEntry::Type::Dir:
                out += ustar_header(e.path, '5', 0, e.mode, "");
                break;
            case TarEntry::Type::Symlink:
                out += ustar_header(e.path, '2', 0, e.mode, e.target);
                break;
            case TarEntry::Type::Fifo:
                out += ustar_header(e.path, '6', 0, e.mode, "");
                break;
            case TarEntry::Type::Hardlink: {
                // The pax header must come directly before its link, since an 'x' header applies
                // to the next entry only. Its own data is the record, padded like a file's.
                const std::string pax = pax_record("size", std::to_string(e.content.size()));
                out += ustar_header("PaxHeader/" + e.path, 'x', pax.size(), 0644, "") + padded(pax);
                out += ustar_header(e.path, '1', e.content.size(), e.mode, e.target) + padded(e.content);
                break;
            }
        }
    }
    // Two blocks of zeros mark the end of a tar.
    return out + std::string(1024, '\0');
}

// The bytes gzip'd, by libarchive's raw format (one entry, data only).
pb::shell::Bytes gzip(const std::string& data) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_raw(a);
    // With 1 here the last block is written at its real length, so no padding follows the gzip
    // stream.
    archive_write_set_bytes_in_last_block(a, 1);
    pb::shell::Bytes out;
    if (archive_write_open(a, &out, nullptr, &append_block, nullptr) != ARCHIVE_OK)
        throw std::runtime_error("archive_write_open failed");
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "data");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    // The raw format writes no header for the entry, so the output is just the compressed data. A
    // short write counts as a failure too.
    if (archive_write_header(a, entry) != ARCHIVE_OK ||
        archive_write_data(a, data.data(), data.size()) != static_cast<la_ssize_t>(data.size()))
        throw std::runtime_error(archive_error_string(a));
    archive_entry_free(entry);
    // Closing flushes what the gzip filter still holds, so the bytes are complete only after it.
    if (archive_write_close(a) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
    archive_write_free(a);
    return out;
}

}  // namespace

pb::shell::Bytes make_tar_gz(const std::vector<TarEntry>& entries) {
    for (const auto& e : entries) {
        // One such link sends the whole list down the handmade way, because the two ways cannot be
        // mixed within one tar.
        if (e.type == TarEntry::Type::Hardlink && !e.content.empty()) return gzip(handmade_tar(entries));
    }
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
        // Sets the permission bits only; the file type is set separately in the switch.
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
            // Only links without content get here, so no size is set and no data follows.
            case TarEntry::Type::Hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.target.c_str());
                break;
            case TarEntry::Type::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        if (archive_write_header(a, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
        // Only files have data to write. Content given to a directory, symlink or fifo is ignored,
        // and an empty file is complete with its header.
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

// The version goes into the script, the library and VERSION, so two versions differ in three
// files. The symlink's target is relative to lib, which keeps it inside the package, and the
// program's mode 0755 makes it executable.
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
