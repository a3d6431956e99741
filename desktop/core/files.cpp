#include "core/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <fmt/core.h>

namespace pb::files {
namespace {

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

Status write_temporary(const std::filesystem::path& temporary, std::string_view bytes) {
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return Err{os_error("cannot create", temporary, errno)};
    PB_TRY(write_all(fd.get(), bytes, temporary));
    if (fd.close() != 0) return Err{os_error("cannot write", temporary, errno)};
    return ok_status();
}

Status rename_over(const std::filesystem::path& target, const std::filesystem::path& temporary) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return Err{os_error("cannot replace", target, err)};
    }
    return ok_status();
}

// Removes the temporaries of `target` that writers which no longer run left
// behind (a process killed between writing and renaming). A temporary of a
// live process, this one included, may still be renamed and stays.
void remove_stale_temporaries(const std::filesystem::path& target) {
    const std::string prefix = "." + target.filename().string() + ".tmp-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos) continue;
        long pid = 0;
        for (std::size_t i = 0; i < dash; ++i) {
            if (rest[i] < '0' || rest[i] > '9' || pid > 100000000) {
                pid = 0;
                break;
            }
            pid = pid * 10 + (rest[i] - '0');
        }
        if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlink(entry.path().c_str());
    }
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return Err{os_error("cannot open", path, errno)};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Err{os_error("cannot read", path, errno)};
    if (S_ISDIR(st.st_mode)) return Err{os_error("cannot read", path, EISDIR)};
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        return Err{"file too large"};
    }

    // Read to the end rather than trusting the size: the file may grow, and
    // special files report none.
    std::string out;
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Err{os_error("cannot read", path, errno)};
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > max_bytes) return Err{"file too large"};
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

Status replace_via(const std::filesystem::path& target, const std::filesystem::path& temporary,
                   std::string_view bytes) {
    PB_TRY(write_temporary(temporary, bytes));
    return rename_over(target, temporary);
}

Status replace_atomically(const std::filesystem::path& target, std::string_view bytes) {
    remove_stale_temporaries(target);
    static std::atomic<unsigned long> counter{0};
    const auto n = counter.fetch_add(1, std::memory_order_relaxed);
    std::filesystem::path temporary = target;
    temporary.replace_filename(
        fmt::format(".{}.tmp-{}-{}", target.filename().string(), static_cast<long>(::getpid()), n));
    if (Status st = write_temporary(temporary, bytes); !st.ok()) {
        // The name is unique to this call, so a half-written temporary would
        // only pile up: remove it.
        ::unlink(temporary.c_str());
        return st;
    }
    return rename_over(target, temporary);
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
