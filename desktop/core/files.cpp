#include "core/files.hpp"

#include "core/dead_run.hpp"
#include "core/files_fault.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/core.h>

namespace pb::files {
namespace {

// The refusal a test put in place; trivially destructible, so never torn down.
std::atomic<const fault::RefuseCreation*> g_refusal{nullptr};
std::atomic<fault::PresetSuffixes*> g_suffixes{nullptr};

std::string os_error(std::string_view what, const std::filesystem::path& path, int err) {
    return fmt::format("{} {}: {}", what, path.string(), std::strerror(err));
}

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now and reports close's own failure (a delayed write error).
    int close() {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

Status write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Err{os_error("cannot write", path, errno)};
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return ok_status();
}

// What became of a new file's name.
enum class Creation { taken, failed, created };

// Creates `name` in the folder `dir` exclusively, refusing a link at the name,
// and writes `bytes` to it. `temporary` is its whole path, for errors.
// `creation` tells whether the name was already there, or whether the file
// was made (and may hold part of the bytes).
Status write_new_file(int dir, const char* name, const std::filesystem::path& temporary,
                      std::string_view bytes, Creation& creation) {
    const int refused = fault::RefuseCreation::error_for(temporary);
    Fd fd(refused != 0 ? -1
                       : ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    const int err = refused != 0 ? refused : errno;
    if (fd.get() < 0) {
        creation = err == EEXIST ? Creation::taken : Creation::failed;
        return Err{os_error("cannot create", temporary, err)};
    }
    creation = Creation::created;
    PB_TRY(write_all(fd.get(), bytes, temporary));
    if (fd.close() != 0) return Err{os_error("cannot write", temporary, errno)};
    return ok_status();
}

// write_new_file at a fixed name: what is found there is unlinked (a link
// only loses its name; the file it leads to is not touched) and the name
// created anew. A directory there is not removed, and the write fails.
Status write_named_temporary(const std::filesystem::path& temporary, std::string_view bytes) {
    for (int attempt = 0;; ++attempt) {
        Creation creation = Creation::failed;
        Status st = write_new_file(AT_FDCWD, temporary.c_str(), temporary, bytes, creation);
        if (creation != Creation::taken || attempt == 8) return st;
        if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return st;
    }
}

// Random hex for a temporary's name, so that no other process can know it
// ahead of time.
std::string random_suffix() {
    if (auto preset = fault::PresetSuffixes::next()) return std::move(*preset);
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        // Only without getrandom: still unique within the process.
        static std::atomic<std::uint64_t> counter{0};
        value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
    }
    return fmt::format("{:016x}", value);
}

// Renames `from` over `to`, both in the folder `dir`; the temporary goes
// when that fails.
Status rename_over(int dir, const char* from, const char* to, const std::filesystem::path& target) {
    if (::renameat(dir, from, dir, to) != 0) {
        const int err = errno;
        ::unlinkat(dir, from, 0);
        return Err{os_error("cannot replace", target, err)};
    }
    return ok_status();
}

// Removes the temporaries of `name` in the folder `dir` that writers which no
// longer run left behind (a process killed between writing and renaming), by
// the stamp in their names. A temporary of a live process, this one included,
// may still be renamed and stays. A folder that cannot be listed is left as
// it is.
void remove_stale_temporaries(int dir, const std::string& name) {
    const std::string prefix = "." + name + ".tmp-";
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view found = entry->d_name;
        if (!found.starts_with(prefix)) continue;
        const std::string_view rest = found.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == std::string_view::npos || !left_by_dead_run(rest.substr(0, dash))) continue;
        ::unlinkat(dir, entry->d_name, 0);
    }
    ::closedir(entries);
}

// The folder of `target`, opened to work in by descriptor, so that every
// step of a change happens in the one folder opened. With
// `folder_not_a_link`, a symbolic link at the folder's own name is not
// followed: the folder then fails to open with ELOOP. Else -1 and errno.
int open_folder(const std::filesystem::path& target, bool folder_not_a_link) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const int fd =
        ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (folder_not_a_link ? O_NOFOLLOW : 0));
    if (fd >= 0 || !folder_not_a_link) return fd;
    // O_DIRECTORY makes a link at the name ENOTDIR; say what it is.
    const int err = errno;
    struct stat st {};
    errno = err == ENOTDIR && ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? ELOOP : err;
    return -1;
}

}  // namespace

fault::RefuseCreation::RefuseCreation(std::filesystem::path dir, int error)
    : m_dir(std::move(dir)), m_error(error) {
    [[maybe_unused]] const RefuseCreation* before = g_refusal.exchange(this, std::memory_order_acq_rel);
    assert(before == nullptr && "one RefuseCreation at a time");
}

fault::RefuseCreation::~RefuseCreation() {
    g_refusal.store(nullptr, std::memory_order_release);
}

int fault::RefuseCreation::error_for(const std::filesystem::path& path) {
    const RefuseCreation* refusal = g_refusal.load(std::memory_order_acquire);
    if (refusal == nullptr || path.parent_path() != refusal->m_dir) return 0;
    return refusal->m_error;
}

fault::PresetSuffixes::PresetSuffixes(std::vector<std::string> suffixes) : m_suffixes(std::move(suffixes)) {
    [[maybe_unused]] PresetSuffixes* before = g_suffixes.exchange(this, std::memory_order_acq_rel);
    assert(before == nullptr && "one PresetSuffixes at a time");
}

fault::PresetSuffixes::~PresetSuffixes() {
    g_suffixes.store(nullptr, std::memory_order_release);
}

std::optional<std::string> fault::PresetSuffixes::next() {
    PresetSuffixes* preset = g_suffixes.load(std::memory_order_acquire);
    if (preset == nullptr) return std::nullopt;
    const std::size_t i = preset->m_used.fetch_add(1, std::memory_order_relaxed);
    if (i >= preset->m_suffixes.size()) return std::nullopt;
    return preset->m_suffixes[i];
}

ReadableFile::~ReadableFile() {
    if (m_fd >= 0) ::close(m_fd);
}

Result<ReadableFile> open_readable(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer. It has no effect
    // on reading a regular file, the only kind read.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return Err{os_error("cannot open", path, errno)};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Err{os_error("cannot read", path, errno)};
    if (S_ISDIR(st.st_mode)) return Err{os_error("cannot read", path, EISDIR)};
    if (!S_ISREG(st.st_mode)) return Err{fmt::format("cannot read {}: not a regular file", path.string())};
    ReadableFile file(fd.get(), static_cast<std::uintmax_t>(st.st_size));
    (void)fd.release();
    return file;
}

Result<std::string> read_rest(const ReadableFile& file, const std::filesystem::path& path,
                              std::size_t max_bytes) {
    if (file.size() > max_bytes) return Err{"file too large"};
    // The size is not trusted (a procfs file reports none, a file may grow):
    // the read goes on to the end but asks for one byte past the limit at
    // most. A file of the size it reports is read by one read, and the read
    // that finds its end needs no more room.
    const std::size_t cap = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
    constexpr std::size_t kFirstRoom = 4096;
    std::string out(std::min(cap, std::max(static_cast<std::size_t>(file.size()) + 1, kFirstRoom)), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            if (got == cap) return Err{"file too large"};
            out.resize(std::min(cap, 2 * got));
        }
        const ssize_t n = ::read(file.fd(), out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Err{os_error("cannot read", path, errno)};
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
    PB_TRY_ASSIGN(const auto file, open_readable(path));
    return read_rest(file, path, max_bytes);
}

Status replace_via(const std::filesystem::path& target, const std::filesystem::path& temporary,
                   std::string_view bytes) {
    PB_TRY(write_named_temporary(temporary, bytes));
    return rename_over(AT_FDCWD, temporary.c_str(), target.c_str(), target);
}

Status replace_atomically(const std::filesystem::path& target, std::string_view bytes,
                          const ReplaceOptions& options) {
    const std::string name = target.filename().string();
    const auto temporary_name = [&] {
        return fmt::format(".{}.tmp-{}-{}", name, format_run_stamp(this_run()), random_suffix());
    };
    Fd dir(open_folder(target, options.folder_not_a_link));
    if (dir.get() < 0) {
        const int err = errno;
        if (err == ELOOP && options.folder_not_a_link) return Err{os_error("cannot replace", target, err)};
        // As the temporary could not be made there.
        std::filesystem::path temporary = target;
        temporary.replace_filename(temporary_name());
        const int refused = fault::RefuseCreation::error_for(temporary);
        return Err{os_error("cannot create", temporary, refused != 0 ? refused : err)};
    }
    remove_stale_temporaries(dir.get(), name);
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path temporary = target;
        temporary.replace_filename(temporary_name());
        const std::string temporary_in_dir = temporary.filename().string();
        Creation creation = Creation::failed;
        if (Status st = write_new_file(dir.get(), temporary_in_dir.c_str(), temporary, bytes, creation);
            !st.ok()) {
            // Something else holds the name: it is not ours, so another name.
            if (creation == Creation::taken && attempt < 16) continue;
            // A half-written temporary of ours would only pile up: remove it.
            if (creation == Creation::created) ::unlinkat(dir.get(), temporary_in_dir.c_str(), 0);
            return st;
        }
        return rename_over(dir.get(), temporary_in_dir.c_str(), name.c_str(), target);
    }
}

Status remove_file(const std::filesystem::path& target, const ReplaceOptions& options) {
    Fd dir(open_folder(target, options.folder_not_a_link));
    if (dir.get() < 0) {
        // No folder, no file.
        if (errno == ENOENT) return ok_status();
        return Err{os_error("cannot remove", target, errno)};
    }
    const std::string name = target.filename().string();
    if (::unlinkat(dir.get(), name.c_str(), 0) == 0 || errno == ENOENT) return ok_status();
    // As remove(3): an empty directory at the name goes too.
    if (errno == EISDIR && ::unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR) == 0) return ok_status();
    return Err{os_error("cannot remove", target, errno)};
}

Status create_directories(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Err{fmt::format("cannot create directory {}: {}", dir.string(), ec.message())};
    // create_directories reports success for an existing non-directory on
    // some library versions; check what is there.
    if (!std::filesystem::is_directory(dir, ec)) {
        return Err{fmt::format("cannot create directory {}: {}", dir.string(), std::strerror(ENOTDIR))};
    }
    return ok_status();
}

}  // namespace pb::files
