#pragma once
// The shell framework's updater service: it builds an updater from the
// configured settings (check the release manifest, download and verify the
// package, install it) and restarts the application.

#include <cstdint>
#include <cstdio>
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
// a file that this object owns and removes when it goes.
class DownloadedPackage {
public:
    DownloadedPackage() = default;
    explicit DownloadedPackage(Bytes bytes) : m_bytes(std::move(bytes)) {}
    static DownloadedPackage adopt_file(std::filesystem::path file) {
        DownloadedPackage package;
        package.m_file = std::move(file);
        return package;
    }
    DownloadedPackage(DownloadedPackage&& other) noexcept
        : m_bytes(std::move(other.m_bytes)), m_file(std::move(other.m_file)) {
        other.m_file.clear();
    }
    DownloadedPackage& operator=(DownloadedPackage&& other) noexcept {
        if (this != &other) {
            discard();
            m_bytes = std::move(other.m_bytes);
            m_file = std::move(other.m_file);
            other.m_file.clear();
        }
        return *this;
    }
    DownloadedPackage(const DownloadedPackage&) = delete;
    DownloadedPackage& operator=(const DownloadedPackage&) = delete;
    ~DownloadedPackage() { discard(); }

    bool in_file() const { return !m_file.empty(); }
    const std::filesystem::path& file() const { return m_file; }
    const Bytes& bytes() const { return m_bytes; }

    // The whole package in memory, read from its file when it has one.
    Result<Bytes> read_all() const {
        if (!in_file()) return m_bytes;
        std::FILE* in = std::fopen(m_file.c_str(), "rb");
        if (in == nullptr) return Err{"cannot read " + m_file.string()};
        Bytes out;
        std::uint8_t chunk[1 << 16];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.insert(out.end(), chunk, chunk + got);
        const bool failed = std::ferror(in) != 0;
        std::fclose(in);
        if (failed) return Err{"cannot read " + m_file.string()};
        return out;
    }

private:
    void discard() noexcept {
        if (m_file.empty()) return;
        std::error_code ignored;
        std::filesystem::remove(m_file, ignored);
        m_file.clear();
    }

    Bytes m_bytes;
    std::filesystem::path m_file;
};

class Updater {
public:
    virtual ~Updater() = default;
    // Nothing when no newer release exists.
    virtual Result<std::optional<Update>> check() = 0;
    // The whole package, already verified against the configured public key.
    virtual Result<Bytes> download(const Update& update) = 0;
    // Replaces the installed application with the package. The error text is
    // shown to the user.
    virtual Status install(const Update& update, const Bytes& package) = 0;

    // What the update pass calls. By default the package goes through
    // download() and install() in memory; an updater that streams it to a
    // file (the real one) overrides both, with the same outcomes and texts.
    virtual Result<DownloadedPackage> download_verified(const Update& update) {
        PB_TRY_ASSIGN(auto bytes, download(update));
        return DownloadedPackage(std::move(bytes));
    }
    virtual Status install_downloaded(const Update& update, const DownloadedPackage& package) {
        if (!package.in_file()) return install(update, package.bytes());
        PB_TRY_ASSIGN(const auto bytes, package.read_all());
        return install(update, bytes);
    }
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
