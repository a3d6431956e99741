// A whole update pass over a 64 MiB package: the manifest and the package
// from a loopback HTTPS server in this process, the pass in a process of its
// own (update_pass_main.cpp), measured like the verification above: its peak
// resident size against the same program's idle size.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "measured_process.hpp"
#include "platform/shell/updater/support/https_server.hpp"
#include "platform/shell/updater/support/package_builder.hpp"
#include "platform/shell/updater/support/test_signer.hpp"

namespace {

namespace fs = std::filesystem;

// 64 << 20 is 67,108,864 bytes. This is the payload; the finished package also holds the sample
// app and the archive's own data.
constexpr std::size_t kPayloadSize = std::size_t(64) << 20;

struct Site {
    pb::test::HttpsServer server;
    pb::test::TestSigner signer;
    fs::path dir;
    std::string manifest_url;
    std::size_t package_size = 0;
};

// Built on first use and shared by later runs of the benchmark function, which the library may
// call several times to settle on an iteration count. The object is never deleted, so the server
// and its routes last until the process ends.
Site& site() {
    static Site* s = [] {
        // libsodium must be initialised before its other calls. It returns 1 when that has already
        // happened, so just a negative value is a failure.
        if (sodium_init() < 0) std::abort();
        auto* out = new Site();
        // Random bytes do not compress, so the package is as large as its payload.
        std::string payload(kPayloadSize, '\0');
        // A fixed seed, 7 followed by zeros, gives the same payload in every run.
        const std::uint8_t seed[randombytes_SEEDBYTES] = {7};
        randombytes_buf_deterministic(payload.data(), payload.size(), seed);
        auto entries = pb::test::sample_app("1.4.43");
        // Moved, not copied, which spares a second 64 MiB buffer; payload must not be used after
        // this.
        entries.emplace_back(pb::test::TarEntry::Type::File, "payload.bin", std::move(payload));
        const pb::shell::Bytes package = pb::test::make_tar_gz(entries);
        out->package_size = package.size();
        // The signature covers the compressed archive, the same bytes that /pkg serves, not the
        // files inside it.
        const std::string signature = out->signer.signature_base64(package);
        out->server.set_route("/pkg", pb::test::Route{200, std::string(package.begin(), package.end())});
        // The manifest needs the server's base URL and the signature, so it comes after both. Its
        // version 1.4.43 is one above the 1.4.42 that update_pass_main.cpp gives as the running
        // version; were it not newer, there would be no update to install.
        out->server.set_route(
            "/latest.json",
            pb::test::Route{200,
                            R"({"version":"1.4.43","platforms":{"darwin-x86_64":{"url":")" +
                                out->server.base_url() + R"(/pkg","signature":")" + signature + R"("}}})",
                            "application/json"});
        out->manifest_url = out->server.base_url() + "/latest.json";
        out->dir = fs::temp_directory_path() / ("pb-update-pass-bench-" + std::to_string(::getpid()));
        fs::create_directories(out->dir);
        // The temporary stream is closed at the end of the statement, so the key is on disk before
        // a child process reads it.
        std::ofstream(out->dir / "minisign.pub.b64") << out->signer.public_key_base64();
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        return out;
    }();
    return *s;
}

void BM_UpdatePassProcess64MiB(benchmark::State& state) {
    Site& s = site();
    const double idle = pb::bench::measured_peak_mib({PB_UPDATE_PASS, "--idle"});
    double peak = 0;
    const fs::path install = s.dir / "install";
    for (auto _ : state) {
        // A pass replaces the installed program, so the old one is put back before the next pass,
        // with the clock stopped.
        state.PauseTiming();
        fs::remove_all(install);
        fs::create_directories(install / "Plumeboard");
        std::ofstream(install / "Plumeboard" / "plumeboard-desktop") << "old program";
        state.ResumeTiming();
        // Arguments follow update_pass_main.cpp's usage: manifest, CA file, key file, app
        // directory. A nonzero exit status comes back as a negative value.
        peak = pb::bench::measured_peak_mib({PB_UPDATE_PASS, s.manifest_url, pb::test::fixture_path("ca.pem"),
                                             (s.dir / "minisign.pub.b64").string(),
                                             (install / "Plumeboard").string()});
        if (peak < 0) state.SkipWithError("the update pass did not install");
    }
    state.counters["peak_mib"] = peak;
    state.counters["idle_mib"] = idle;
    // Subtracting the idle size takes out what the program needs merely to start, leaving the
    // memory the pass itself adds. The peak is that of the last iteration.
    state.counters["above_idle_mib"] = peak - idle;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(s.package_size));
}

// The work happens in a child process, whose CPU time is not in this thread's, so wall time is
// measured.
BENCHMARK(BM_UpdatePassProcess64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
