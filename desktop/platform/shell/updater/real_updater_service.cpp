#include "platform/shell/updater/real_updater_service.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include "platform/shell/updater/manifest.hpp"
#include "platform/shell/updater/minisign.hpp"
#include "platform/shell/updater/semver.hpp"

namespace pb::shell::updater {
namespace {

// A package is never larger than its verifier can check.
static_assert(HttpLimits{}.streamed_max_bytes == StreamingVerifier::kMaxLegacyMessageBytes);

bool is_https(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kScheme[i]) return false;
    }
    return true;
}

Status check_status(long code) {
    if (code >= 200 && code <= 299) return {};
    std::string status = std::to_string(code);
    if (const auto reason = reason_phrase(code); !reason.empty()) {
        status += ' ';
        status += reason;
    }
    return Err{"`Download request failed with status: " + status + "`"};
}

// Writes the download file and closes it once; the first failure is kept.
struct FileWriter {
    int fd;
    std::filesystem::path path;
    std::string error;

    ~FileWriter() { (void)close(); }

    bool write(std::span<const std::uint8_t> piece) {
        while (!piece.empty()) {
            const ssize_t n = ::write(fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fail(n < 0 ? errno : EIO);
                return false;
            }
            piece = piece.subspan(static_cast<std::size_t>(n));
        }
        return true;
    }

    Status close() {
        if (fd < 0) return {};
        const int rc = ::close(fd);
        fd = -1;
        if (rc != 0) {
            fail(errno);
            return Err{error};
        }
        return {};
    }

    void fail(int code) {
        if (error.empty())
            error = "Failed to write the update package to " + path.string() + ": " + std::strerror(code);
    }
};

class RealUpdater final : public Updater {
public:
    RealUpdater(std::vector<std::string> endpoints, std::string pubkey, SemVer current, HttpClient http,
                InstallTarget target)
        : m_endpoints(std::move(endpoints)),
          m_pubkey(std::move(pubkey)),
          m_current(std::move(current)),
          m_http(std::move(http)),
          m_target(std::move(target)) {}

    Result<std::optional<Update>> check() override {
        std::string last_error;
        for (const auto& endpoint : m_endpoints) {
            auto response = m_http.get(expand_endpoint(endpoint, m_current.to_string()), "application/json");
            if (!response.ok()) {
                last_error = response.error();
                continue;
            }
            const std::string_view body(reinterpret_cast<const char*>(response->body.data()),
                                        response->body.size());
            auto update = read_manifest(response->status, body, m_current);
            if (update.ok()) return update;
            last_error = update.error();
        }
        return Err{std::move(last_error)};
    }

    Status check_replaceable() override { return updater::check_replaceable(m_target); }

    // The body goes to a file beside the installed app while it is hashed,
    // so memory does not grow with the package. The errors come in this
    // order: the transfer, the status, then the key, the signature and the
    // verdict.
    Result<DownloadedPackage> download_verified(const Update& update) override {
        PB_TRY_ASSIGN(auto made, create_download_file(m_target));
        // Owns the file and its descriptor from here on: every failure below
        // removes it. The install reads the bytes through this descriptor.
        DownloadedPackage package = DownloadedPackage::adopt_file(made.path, made.fd);
        // The writer's own descriptor, closed when the body is written so that
        // a delayed write error is seen.
        FileWriter out{::dup(made.fd), made.path, {}};
        if (out.fd < 0) {
            out.fail(errno);
            return Err{out.error};
        }

        auto key = MinisignPublicKey::from_base64(m_pubkey);
        auto signature = MinisignSignature::from_base64(update.signature);
        std::optional<StreamingVerifier> verifier;
        if (key.ok() && signature.ok()) verifier.emplace(*key, *signature);

        auto status = m_http.get_streamed(update.download_url, "application/octet-stream",
                                          [&](long code, std::span<const std::uint8_t> piece) {
                                              if (code < 200 || code > 299)
                                                  return true;  // the body of a failure is not kept
                                              if (verifier) verifier->update(piece);
                                              return out.write(piece);
                                          });
        (void)out.close();
        if (!out.error.empty()) return Err{out.error};
        if (!status.ok()) return Err{std::move(status).error()};
        PB_TRY(check_status(*status));
        if (!key.ok()) return Err{key.error()};
        if (!signature.ok()) return Err{signature.error()};
        PB_TRY(verifier->finish());
        return package;
    }

    // The file was verified as it was written; what is unpacked from it is
    // verified again as it is read, so bytes changed in the file meanwhile
    // are refused with the verifier's message instead of installed.
    Status install_downloaded(const Update& update, const DownloadedPackage& package) override {
        if (!package.in_file()) return install_package(package.bytes(), m_target);
        auto key = MinisignPublicKey::from_base64(m_pubkey);
        if (!key.ok()) return Err{key.error()};
        auto signature = MinisignSignature::from_base64(update.signature);
        if (!signature.ok()) return Err{signature.error()};
        StreamingVerifier recheck(*key, *signature);
        return install_package_fd(package.fd(), m_target, recheck);
    }

private:
    std::vector<std::string> m_endpoints;
    std::string m_pubkey;
    SemVer m_current;
    HttpClient m_http;
    InstallTarget m_target;
};

class RealUpdaterService final : public UpdaterService {
public:
    RealUpdaterService(std::shared_ptr<Restarter> restarter, RealUpdaterOptions options)
        : m_restarter(std::move(restarter)), m_options(std::move(options)) {}

    Result<std::unique_ptr<Updater>> updater(const UpdaterSettings& settings,
                                             std::string_view current_version) override {
        auto current = SemVer::parse(current_version);
        if (!current.ok())
            return Err{"the running version " + std::string(current_version) + " is not a semantic version"};
        if (settings.endpoints.empty()) return Err{"no update endpoint is configured"};
        for (const auto& endpoint : settings.endpoints) {
            if (!is_https(endpoint)) return Err{"the update endpoint must use https: " + endpoint};
        }
        if (auto key = MinisignPublicKey::from_base64(settings.pubkey); !key.ok())
            return Err{"the updater's public key is unusable: " + key.error()};

        InstallTarget target;
        if (m_options.install_target) {
            target = *m_options.install_target;
        } else {
            PB_TRY_ASSIGN(target, running_install_target());
        }
        return std::unique_ptr<Updater>(
            new RealUpdater(settings.endpoints, settings.pubkey, std::move(*current),
                            HttpClient(user_agent(current_version), m_options.http), std::move(target)));
    }

    void restart() override { m_restarter->restart(); }

private:
    std::shared_ptr<Restarter> m_restarter;
    RealUpdaterOptions m_options;
};

}  // namespace

std::string user_agent(std::string_view current_version) {
    return "plumeboard-updater/" + std::string(current_version);
}

std::unique_ptr<UpdaterService> make_updater_service(std::shared_ptr<Restarter> restarter,
                                                     RealUpdaterOptions options) {
    return std::make_unique<RealUpdaterService>(std::move(restarter), std::move(options));
}

}  // namespace pb::shell::updater
