#include "platform/shell/updater/package_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/dead_run.hpp"
#include "platform/shell/updater/archive_api.hpp"

namespace pb::shell::updater {
namespace fs = std::filesystem;
namespace {

struct ReadDeleter {
    const ArchiveApi* la;
    void operator()(archive* a) const { la->archive_read_free(a); }
};
struct WriteDeleter {
    const ArchiveApi* la;
    void operator()(archive* a) const { la->archive_write_free(a); }
};

std::string archive_message(const ArchiveApi& la, archive* a) {
    const char* text = la.archive_error_string(a);
    return text ? text : "unknown error";
}

// The entry's path made relative and clean, or an error. "." components are
// dropped; an empty result is the package's root directory.
Result<fs::path> clean_relative(std::string_view name) {
    if (name.empty()) return Err{"an entry has no name"};
    if (name.front() == '/') return Err{"the entry " + std::string(name) + " has an absolute path"};
    fs::path out;
    for (const auto& part : fs::path(name)) {
        if (part == "..") return Err{"the entry " + std::string(name) + " leaves the app directory"};
        if (part.empty() || part == ".") continue;
        out /= part;
    }
    return out;
}

// True when `inner` (normalised) stays inside `root` (canonical).
bool stays_inside(const fs::path& root, const fs::path& inner) {
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i) {
        if (i == inner.end() || *r != *i) return false;
    }
    return true;
}

// A symlink target is checked by its text first (its own directory joined
// with the target must stay inside); after unpacking every link, hard links
// included, is resolved on disk, which also catches chains through other links.
Status check_link_text(const fs::path& rel, std::string_view target) {
    if (target.empty()) return Err{"the link " + rel.string() + " has no target"};
    if (target.front() == '/') return Err{"the link " + rel.string() + " points outside the app directory"};
    const fs::path joined = (fs::path("root") / rel.parent_path() / fs::path(target)).lexically_normal();
    if (!stays_inside(fs::path("root"), joined))
        return Err{"the link " + rel.string() + " points outside the app directory"};
    return {};
}

// Whether the unpacked entry at `root / rel` stays inside `root` (canonical).
// A symlink is followed by its text from its own folder, so one whose target
// does not exist is judged by where it would point, not taken as itself.
bool resolves_inside(const fs::path& root, const fs::path& rel) {
    std::error_code ec;
    const fs::path at = root / rel;
    fs::path resolved;
    if (fs::is_symlink(fs::symlink_status(at, ec))) {
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) return false;
        const fs::path folder = fs::weakly_canonical(at.parent_path(), ec);
        if (ec) return false;
        resolved = fs::weakly_canonical(folder / target, ec);
    } else {
        resolved = fs::weakly_canonical(at, ec);
    }
    return !ec && stays_inside(root, resolved.lexically_normal());
}

Status refuse(const std::string& why) {
    return Err{"The update package was refused: " + why};
}

bool not_writable(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

std::string errno_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

constexpr const char* kDownloadSuffix = ".download";

}  // namespace

Result<InstallTarget> running_install_target() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Err{"could not find the running program: " + ec.message()};
    return InstallTarget{exe.parent_path(), exe.filename()};
}

namespace {

// The package as bytes in memory or as an open file, read through
// libarchive. A file's bytes, read from its start to its end, all go through
// `recheck` when there is one.
struct PackageSource {
    const Bytes* bytes = nullptr;
    int fd = -1;
    StreamingVerifier* recheck = nullptr;
};

// libarchive's read block for a package file.
constexpr size_t kReadBlockBytes = size_t(1) << 16;

// Reads the package file in blocks, each seen by the recheck before
// libarchive gets it.
struct FileReader {
    const ArchiveApi* la;
    int fd;
    StreamingVerifier* recheck;
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kReadBlockBytes);
    int error = 0;

    // The next block; 0 at the end, -1 on a failure (kept in `error`).
    ssize_t next() {
        for (;;) {
            const ssize_t n = ::read(fd, block.data(), block.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                return -1;
            }
            if (n > 0 && recheck) recheck->update({block.data(), static_cast<std::size_t>(n)});
            return n;
        }
    }

    // Reads what libarchive left unread, so the recheck sees the whole file.
    bool drain() {
        ssize_t n = 0;
        while ((n = next()) > 0) {
        }
        return n == 0;
    }

    static la_ssize_t read(archive* a, void* self, const void** buffer) {
        auto* reader = static_cast<FileReader*>(self);
        const ssize_t n = reader->next();
        if (n < 0) {
            reader->la->archive_set_error(a, reader->error, "%s", std::strerror(reader->error));
            return -1;
        }
        *buffer = reader->block.data();
        return n;
    }
};

// The refusal of an entry before anything of it is written: a hard link
// carrying data would have the disk writer truncate the file it links to and
// write the data there.
Status refuse_before_writing(const ArchiveApi& la, archive_entry* entry, const fs::path& rel) {
    if (la.archive_entry_hardlink(entry) != nullptr && la.archive_entry_size_is_set(entry) &&
        la.archive_entry_size(entry) > 0)
        return refuse("the hard link " + rel.string() + " carries data");
    return {};
}

Status unpack_entries(const ArchiveApi& la, archive* reader, archive* writer, const fs::path& into);

Status unpack_from(const PackageSource& package, const fs::path& into) {
    auto loaded = archive_api();
    if (!loaded.ok()) return Err{"Failed to unpack the update package: " + loaded.error()};
    const ArchiveApi& la = **loaded;
    std::unique_ptr<archive, ReadDeleter> reader(la.archive_read_new(), ReadDeleter{&la});
    std::unique_ptr<archive, WriteDeleter> writer(la.archive_write_disk_new(), WriteDeleter{&la});
    if (!reader || !writer) return Err{"Failed to read the update package: out of memory"};
    la.archive_read_support_filter_gzip(reader.get());
    la.archive_read_support_format_tar(reader.get());
    // Our own checks refuse absolute paths and "..", but the disk writer gets
    // absolute paths below `into`, so only its symlink and ".." guards apply.
    la.archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                        ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                        ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    if (package.bytes != nullptr) {
        if (la.archive_read_open_memory(reader.get(), package.bytes->data(), package.bytes->size()) !=
            ARCHIVE_OK)
            return Err{"The update package is not a gzip'd tar archive: " +
                       archive_message(la, reader.get())};
        return unpack_entries(la, reader.get(), writer.get(), into);
    }

    if (::lseek(package.fd, 0, SEEK_SET) != 0)
        return Err{"Failed to read the update package: " + errno_text(errno)};
    FileReader file{&la, package.fd, package.recheck};
    Status st =
        la.archive_read_open(reader.get(), &file, nullptr, &FileReader::read, nullptr) == ARCHIVE_OK
            ? unpack_entries(la, reader.get(), writer.get(), into)
            : Err{"The update package is not a gzip'd tar archive: " + archive_message(la, reader.get())};
    if (package.recheck == nullptr) return st;
    // The unpacked bytes are the verified ones only when the file, read end
    // to end, still passes the check; otherwise that failure is the answer,
    // whatever unpacking said.
    if (!file.drain()) return Err{"Failed to read the update package: " + errno_text(file.error)};
    PB_TRY(package.recheck->finish());
    return st;
}

// Unpacks the entries of the opened package into `into`, checking each.
Status unpack_entries(const ArchiveApi& la, archive* reader, archive* writer, const fs::path& into) {
    std::vector<fs::path> links;
    std::size_t entries = 0;
    while (true) {
        archive_entry* entry = nullptr;
        const int r = la.archive_read_next_header(reader, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN)
            return Err{"The update package is not a gzip'd tar archive: " + archive_message(la, reader)};
        ++entries;

        const char* raw_name = la.archive_entry_pathname(entry);
        auto rel = clean_relative(raw_name ? raw_name : "");
        if (!rel.ok()) return refuse(rel.error());
        if (rel->empty()) continue;  // the root directory itself

        const char* hardlink = la.archive_entry_hardlink(entry);
        const auto type = la.archive_entry_filetype(entry);
        PB_TRY(refuse_before_writing(la, entry, *rel));
        if (hardlink) {
            auto link_rel = clean_relative(hardlink);
            if (!link_rel.ok() || link_rel->empty())
                return refuse("the link " + rel->string() + " points outside the app directory");
            la.archive_entry_copy_hardlink(entry, (into / *link_rel).c_str());
            // A hard link to a symlink is that symlink again, now read from
            // another folder, so it is resolved on disk like the others.
            links.push_back(*rel);
        } else if (type == AE_IFLNK) {
            const char* target = la.archive_entry_symlink(entry);
            if (Status st = check_link_text(*rel, target ? target : ""); !st.ok()) return refuse(st.error());
            links.push_back(*rel);
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return refuse("the entry " + rel->string() + " is not a file, directory or link");
        }

        // Set-id bits have no place in an application directory.
        la.archive_entry_set_perm(entry, la.archive_entry_perm(entry) & 0777);
        la.archive_entry_copy_pathname(entry, (into / *rel).c_str());

        if (la.archive_write_header(writer, entry) < ARCHIVE_WARN)
            return Err{"Failed to unpack the update package: " + archive_message(la, writer)};
        if (la.archive_entry_size(entry) > 0 && type == AE_IFREG && !hardlink) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            while (true) {
                const int rr = la.archive_read_data_block(reader, &block, &size, &offset);
                if (rr == ARCHIVE_EOF) break;
                if (rr < ARCHIVE_WARN)
                    return Err{"The update package is not a gzip'd tar archive: " +
                               archive_message(la, reader)};
                if (la.archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
                    return Err{"Failed to unpack the update package: " + archive_message(la, writer)};
            }
        }
        if (la.archive_write_finish_entry(writer) < ARCHIVE_WARN)
            return Err{"Failed to unpack the update package: " + archive_message(la, writer)};
    }
    if (la.archive_write_close(writer) != ARCHIVE_OK)
        return Err{"Failed to unpack the update package: " + archive_message(la, writer)};
    if (entries == 0) return refuse("it is empty");

    std::error_code ec;
    const fs::path root = fs::canonical(into, ec);
    if (ec) return Err{"Failed to unpack the update package: " + ec.message()};
    for (const auto& rel : links) {
        if (!resolves_inside(root, rel))
            return refuse("the link " + rel.string() + " points outside the app directory");
    }
    return {};
}

// Removes the staging folders ".<name>.update-<run stamp>-…" of installs
// whose process no longer runs (core/dead_run.hpp).
void remove_stale_staging(const fs::path& parent, const std::string& name) {
    const std::string prefix = "." + name + ".update-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(prefix, 0) != 0) continue;
        const std::string rest = file.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == std::string::npos || !left_by_dead_run(std::string_view(rest).substr(0, dash))) continue;
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

Status install_from(const PackageSource& package, const InstallTarget& target) {
    std::error_code ec;
    const fs::path name = target.app_dir.filename();
    if (name.empty()) return Err{"The installed app has no directory name: " + target.app_dir.string()};
    // Resolved so that the unpacker's symlink guard does not trip over links
    // above the install location.
    const fs::path parent = fs::canonical(target.app_dir.parent_path(), ec);
    if (ec) return Err{"Failed to find the installed app's folder: " + ec.message()};
    const fs::path app = parent / name;

    const bool had_app = fs::exists(fs::symlink_status(app, ec));
    if (had_app && !fs::is_directory(app, ec))
        return Err{"The installed app is not a directory: " + app.string()};

    // Staging folders carry the installing run's stamp, so that those of an
    // install that was killed can be told from one that still runs.
    remove_stale_staging(parent, name.string());
    std::string pattern =
        (parent / ("." + name.string() + ".update-" + format_run_stamp(this_run()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        const int error = errno;
        if (not_writable(error))
            return Err{"The installed location " + parent.string() +
                       " is not writable: " + errno_text(error)};
        return Err{"Failed to create a directory for the new app: " + errno_text(error)};
    }
    const fs::path staging = pattern;
    const auto discard = [&staging] {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
    };

    if (Status st = unpack_from(package, staging); !st.ok()) {
        discard();
        return st;
    }
    if (!fs::is_regular_file(staging / target.executable, ec)) {
        discard();
        return Err{"The update package does not contain the program " + target.executable.string()};
    }
    // mkdtemp made the directory private; the app keeps the old one's mode.
    const auto mode = had_app ? fs::status(app, ec).permissions() : fs::perms(0755);
    fs::permissions(staging, ec ? fs::perms(0755) : mode, ec);

    const auto move_failed = [&](int error) {
        discard();
        std::string text = "Failed to move the new app into place: " + errno_text(error);
        if (not_writable(error)) text += " (the installed location " + parent.string() + " is not writable)";
        return Status{Err{std::move(text)}};
    };

    if (!had_app) {
        if (::rename(staging.c_str(), app.c_str()) != 0) return move_failed(errno);
        return {};
    }
    // One atomic exchange where the file system has it; the old app then sits
    // in the staging directory and is removed.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, app.c_str(), RENAME_EXCHANGE) == 0) {
        discard();
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) return move_failed(errno);

    // Without the exchange: move the old app aside, the new one in, and the
    // old one back when the second rename fails.
    const std::string unique = pattern.substr(pattern.size() - 6);
    const fs::path backup = parent / ("." + name.string() + ".old-" + unique);
    if (::rename(app.c_str(), backup.c_str()) != 0) return move_failed(errno);
    if (::rename(staging.c_str(), app.c_str()) != 0) {
        const int error = errno;
        (void)::rename(backup.c_str(), app.c_str());
        return move_failed(error);
    }
    fs::remove_all(backup, ec);
    return {};
}

// The folder a download file goes to: the installed app's, else (it cannot
// be found or written) the system's temporary folder, so that the failure is
// reported by the install as it would be for a package in memory.
Result<fs::path> open_download_file(const fs::path& folder, const std::string& name, int& fd) {
    remove_stale_staging(folder, name);
    std::string pattern =
        (folder / ("." + name + ".update-" + format_run_stamp(this_run()) + "-XXXXXX" + kDownloadSuffix))
            .string();
    fd = ::mkostemps(pattern.data(), static_cast<int>(std::strlen(kDownloadSuffix)), O_CLOEXEC);
    if (fd < 0) return Err{errno_text(errno)};
    return fs::path(pattern);
}

}  // namespace

Status check_replaceable(const InstallTarget& target) {
    std::error_code ec;
    const fs::path app = target.app_dir.lexically_normal();
    const fs::path parent = fs::canonical(target.app_dir.parent_path(), ec);
    if (ec) return Err{"the application folder " + app.string() + " cannot be replaced: " + ec.message()};
    if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        return Err{"the application folder " + app.string() + " cannot be replaced: " + parent.string() +
                   " is not writable (" + errno_text(error) + ")"};
    }
    return {};
}

Status unpack_package(const Bytes& package, const fs::path& into) {
    return unpack_from(PackageSource{&package, -1, nullptr}, into);
}

Status install_package(const Bytes& package, const InstallTarget& target) {
    return install_from(PackageSource{&package, -1, nullptr}, target);
}

Status install_package_fd(int package, const InstallTarget& target, StreamingVerifier& recheck) {
    return install_from(PackageSource{nullptr, package, &recheck}, target);
}

Result<DownloadFile> create_download_file(const InstallTarget& target) {
    const std::string name = target.app_dir.filename().string();
    if (name.empty()) return Err{"The installed app has no directory name: " + target.app_dir.string()};
    DownloadFile out;
    std::error_code ec;
    const fs::path parent = fs::canonical(target.app_dir.parent_path(), ec);
    if (!ec) {
        if (auto made = open_download_file(parent, name, out.fd); made.ok()) {
            out.path = std::move(*made);
            return out;
        }
    }
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return Err{"Failed to create a file for the update package: " + ec.message()};
    auto made = open_download_file(temp, name, out.fd);
    if (!made.ok()) return Err{"Failed to create a file for the update package: " + made.error()};
    out.path = std::move(*made);
    return out;
}

}  // namespace pb::shell::updater
