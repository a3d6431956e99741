#pragma once
// The shell framework's updater service: it builds an updater from the
// configured settings (check the release manifest, download and verify the
// package, install it) and restarts the application.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace pb::shell {

// The updater section of the built-in configuration.
struct UpdaterSettings {
    std::vector<std::string> endpoints;  // https addresses of the release manifest
    std::string pubkey;                  // Base64 of a minisign public-key file
};

using Bytes = std::vector<std::uint8_t>;

// A newer release found by a check.
struct Update {
    std::string version;          // canonical semantic version, no leading "v"
    std::string current_version;  // the running version it was compared with
    std::string target;           // the platform key that was used
    std::string download_url;
    std::string signature;  // Base64 of the minisign signature file
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
};

// A verified package between its download and its install: in memory, or in
// a file that this object owns, kept open from its writing to its install and
// removed when the object goes. The file is read only through that
// descriptor, so a file put at its name meanwhile is never read.
class DownloadedPackage {
public:
    DownloadedPackage() = default;
    explicit DownloadedPackage(Bytes bytes) : m_bytes(std::move(bytes)) {}
    // Takes `fd`, open for reading, and the file's name.
    static DownloadedPackage adopt_file(std::filesystem::path file, int fd) {
        DownloadedPackage package;
        package.m_file = std::move(file);
        package.m_fd = fd;
        return package;
    }
    DownloadedPackage(DownloadedPackage&& other) noexcept
        : m_bytes(std::move(other.m_bytes)), m_file(std::move(other.m_file)), m_fd(other.m_fd) {
        other.m_file.clear();
        other.m_fd = -1;
    }
    DownloadedPackage& operator=(DownloadedPackage&& other) noexcept {
        if (this != &other) {
            discard();
            m_bytes = std::move(other.m_bytes);
            m_file = std::move(other.m_file);
            m_fd = other.m_fd;
            other.m_file.clear();
            other.m_fd = -1;
        }
        return *this;
    }
    DownloadedPackage(const DownloadedPackage&) = delete;
    DownloadedPackage& operator=(const DownloadedPackage&) = delete;
    ~DownloadedPackage() { discard(); }

    bool in_file() const { return m_fd >= 0; }
    const std::filesystem::path& file() const { return m_file; }
    int fd() const { return m_fd; }
    const Bytes& bytes() const { return m_bytes; }

    // The whole package in memory, read through the file's descriptor when
    // it has one.
    Result<Bytes> read_all() const {
        if (!in_file()) return m_bytes;
        Bytes out;
        std::uint8_t chunk[1 << 16];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(m_fd, chunk, sizeof chunk, at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Err{"cannot read " + m_file.string()};
            if (got == 0) return out;
            out.insert(out.end(), chunk, chunk + got);
            at += got;
        }
    }

private:
    void discard() noexcept {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        if (m_file.empty()) return;
        std::error_code ignored;
        std::filesystem::remove(m_file, ignored);
        m_file.clear();
    }

    Bytes m_bytes;
    std::filesystem::path m_file;
    int m_fd = -1;
};

class Updater {
public:
    virtual ~Updater() = default;
    // Nothing when no newer release exists.
    virtual Result<std::optional<Update>> check() = 0;
    // Whether an install could replace the installed application, asked
    // before anything is downloaded. The error names the folder.
    virtual Status check_replaceable() = 0;
    // The whole package, already verified against the configured public key.
    virtual Result<DownloadedPackage> download_verified(const Update& update) = 0;
    // Replaces the installed application with the package. The error text is
    // shown to the user.
    virtual Status install_downloaded(const Update& update, const DownloadedPackage& package) = 0;
};

class UpdaterService {
public:
    virtual ~UpdaterService() = default;
    // An updater built from `settings` for the running `current_version`.
    virtual Result<std::unique_ptr<Updater>> updater(const UpdaterSettings& settings,
                                                     std::string_view current_version) = 0;
    // Ends this process and starts the installed program in its place. Called
    // off the main thread; the real service never returns from it.
    virtual void restart() = 0;
};

}  // namespace pb::shell
