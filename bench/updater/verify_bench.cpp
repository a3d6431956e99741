// Verifying a 64 MiB update package in both minisign algorithms, and the
// minisign tool on the very same files for comparison. The files are left in
// $TMPDIR/pb-updater-bench/ for running the tool by hand as well:
//   minisign -V -p minisign.pub -m package.bin
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "measured_process.hpp"
#include "platform/shell/updater/minisign.hpp"

namespace {

namespace fs = std::filesystem;
using pb::shell::updater::base64_encode;

constexpr std::size_t kPackageSize = std::size_t(64) << 20;

// The three strings are base64 of whole minisign text files, comment lines included, as passed to
// verify_base64. The files in dir hold the same key and signatures as plain text, for the tool.
struct Fixture {
    std::vector<std::uint8_t> package;
    std::string public_key_base64;
    std::string prehashed_signature_base64;
    std::string legacy_signature_base64;
    fs::path dir;
};

std::string to_b64(const std::string& s) {
    return base64_encode({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// Returns the text of a minisign signature file: an untrusted comment, the signature line, a
// trusted comment and the global signature. key_id must point to 8 bytes and secret to a 64-byte
// Ed25519 secret key.
std::string signature_file(const std::vector<std::uint8_t>& data, bool prehashed, const std::uint8_t* key_id,
                           const std::uint8_t* secret) {
    std::uint8_t sig[64];
    // The prehashed form signs a 64-byte BLAKE2b hash of the data, so a verifier can read the file
    // in pieces. The legacy form signs the data itself, which Ed25519 here takes as one buffer.
    if (prehashed) {
        std::uint8_t hash[64];
        crypto_generichash(hash, sizeof hash, data.data(), data.size(), nullptr, 0);
        crypto_sign_detached(sig, nullptr, hash, sizeof hash, secret);
    } else {
        crypto_sign_detached(sig, nullptr, data.data(), data.size(), secret);
    }
    // The tag tells a verifier which form it has: "ED" for prehashed, "Ed" for legacy. With the
    // key id and the signature the line is 2 + 8 + 64 = 74 bytes before base64.
    std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), key_id, key_id + 8);
    line.insert(line.end(), sig, sig + 64);
    const std::string comment = "timestamp:1765000000\tfile:package.bin";
    // The global signature covers the 64 signature bytes followed by the comment text, without the
    // "trusted comment: " prefix. The same string is written out below; if the two differed by a
    // byte, the check of the comment would fail.
    std::vector<std::uint8_t> global_message(sig, sig + 64);
    global_message.insert(global_message.end(), comment.begin(), comment.end());
    std::uint8_t global[64];
    crypto_sign_detached(global, nullptr, global_message.data(), global_message.size(), secret);
    return "untrusted comment: benchmark signature\n" + base64_encode(line) +
           "\ntrusted comment: " + comment + "\n" + base64_encode({global, 64}) + "\n";
}

// Generates, signs and writes everything on the first call, then returns the same object. The
// benchmarks call it ahead of their loops, so this setup is not timed.
const Fixture& fixture() {
    static const Fixture* f = [] {
        if (sodium_init() < 0) std::abort();
        auto* out = new Fixture();
        out->package.resize(kPackageSize);
        const std::uint8_t seed[randombytes_SEEDBYTES] = {42};
        randombytes_buf_deterministic(out->package.data(), out->package.size(), seed);

        // The key pair is new in each process, unlike the seeded package, so the key and both
        // signatures are written afresh to match.
        std::uint8_t pk[32], sk[64], key_id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        crypto_sign_keypair(pk, sk);
        // The key's tag is "Ed" for both algorithms; the difference is in the signature's tag
        // alone. The key id must equal the one in the signature line, since minisign compares
        // them. The line is 2 + 8 + 32 = 42 bytes before base64.
        std::vector<std::uint8_t> key_line = {'E', 'd'};
        key_line.insert(key_line.end(), key_id, key_id + 8);
        key_line.insert(key_line.end(), pk, pk + 32);
        const std::string pub = "untrusted comment: benchmark key\n" + base64_encode(key_line) + "\n";
        const std::string prehashed = signature_file(out->package, true, key_id, sk);
        const std::string legacy = signature_file(out->package, false, key_id, sk);
        // A second layer of base64: the file text already contains a base64 line, and here the
        // whole text is encoded again.
        out->public_key_base64 = to_b64(pub);
        out->prehashed_signature_base64 = to_b64(prehashed);
        out->legacy_signature_base64 = to_b64(legacy);

        // There is no process id in the name, so a later run overwrites these files and does not
        // leave another 64 MiB behind.
        out->dir = fs::temp_directory_path() / "pb-updater-bench";
        fs::create_directories(out->dir);
        std::ofstream(out->dir / "package.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(out->package.data()),
                   static_cast<std::streamsize>(out->package.size()));
        std::ofstream(out->dir / "minisign.pub") << pub;
        // minisign looks for the package name plus ".minisig" when no signature file is given, so
        // the tool picks up the prehashed signature. The legacy one has a different name and is
        // left for use by hand.
        std::ofstream(out->dir / "package.bin.minisig") << prehashed;
        std::ofstream(out->dir / "package.bin.legacy.minisig") << legacy;
        return out;
    }();
    return *f;
}

// Key, signature and package are all in memory, so the loop measures decoding and checking without
// any file reading.
void verify(benchmark::State& state, bool prehashed) {
    const Fixture& f = fixture();
    const std::string& sig = prehashed ? f.prehashed_signature_base64 : f.legacy_signature_base64;
    for (auto _ : state) {
        const auto st = pb::shell::updater::verify_base64(f.public_key_base64, sig, f.package);
        if (!st.ok()) state.SkipWithError(st.error().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kPackageSize));
}

void BM_VerifyPrehashed64MiB(benchmark::State& state) {
    verify(state, true);
}
void BM_VerifyLegacy64MiB(benchmark::State& state) {
    verify(state, false);
}

// The installed minisign tool on the same files, process start included.
void BM_MinisignTool64MiB(benchmark::State& state) {
    const Fixture& f = fixture();
    // Probes for the tool first: the shell returns a nonzero status for a missing command. The
    // benchmark then ends as skipped before its loop, and a machine without minisign can still run
    // the others.
    if (std::system("minisign -v >/dev/null 2>&1") != 0) {
        state.SkipWithError("minisign is not installed");
        return;
    }
    const std::string command =
        "minisign -V -q -p " + (f.dir / "minisign.pub").string() + " -m " + (f.dir / "package.bin").string();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("minisign refused the signature");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kPackageSize));
}

// Our verification as a whole process from the file, as the tool is run
// below; counts the peak resident size above the same program's idle size.
void BM_VerifyFileProcess64MiB(benchmark::State& state) {
    const Fixture& f = fixture();
    // Measured once before the loop, with the same program, so that the difference further down
    // leaves out what starting it costs.
    const double idle = pb::bench::measured_peak_mib({PB_VERIFY_FILE, "--idle"});
    double peak = 0;
    for (auto _ : state) {
        // The order is key, signature, file, as verify_file_main.cpp expects. The helper is that
        // same program in its --measure mode, so one small process starts another and reports its
        // peak.
        peak = pb::bench::measured_peak_mib({PB_VERIFY_FILE, (f.dir / "minisign.pub").string(),
                                             (f.dir / "package.bin.minisig").string(),
                                             (f.dir / "package.bin").string()});
        if (peak < 0) state.SkipWithError("verification failed");
    }
    state.counters["peak_mib"] = peak;
    state.counters["idle_mib"] = idle;
    state.counters["above_idle_mib"] = peak - idle;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kPackageSize));
}

// The peak here is the tool's whole size with no idle figure taken off, so compare it with
// peak_mib above and not with above_idle_mib. If the tool is missing, the measuring program's exec
// fails with status 127 and the result is negative, as for a refused signature.
void BM_MinisignProcess64MiB(benchmark::State& state) {
    const Fixture& f = fixture();
    double peak = 0;
    for (auto _ : state) {
        peak = pb::bench::measured_peak_mib({"minisign", "-V", "-q", "-p", (f.dir / "minisign.pub").string(),
                                             "-m", (f.dir / "package.bin").string()});
        if (peak < 0) state.SkipWithError("minisign is missing or refused the signature");
    }
    state.counters["peak_mib"] = peak;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kPackageSize));
}

// Benchmarks that start a process use real time, because the child's work is not in this thread's
// CPU time. The two that verify in this process keep the default CPU time.
BENCHMARK(BM_VerifyFileProcess64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinisignProcess64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyPrehashed64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyLegacy64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinisignTool64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
