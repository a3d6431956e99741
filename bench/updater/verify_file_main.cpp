// A program that verifies one file, for measuring the whole process as the
// minisign tool is measured: verify_file PUBLIC_KEY_FILE SIGNATURE_FILE FILE.
// With --idle it only starts and exits, giving the program's idle size.
// Exit status 0 when the signature holds.
// With --measure PROGRAM ARGS... it runs the program and prints its peak
// resident size in KiB. A child forked from a large process starts with the
// large process's peak, so the benchmark measures through this small one.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/updater/minisign.hpp"

namespace {

// The key and signature files, a few hundred bytes each; stdio rather than
// core's file helpers keeps the program to the verification library.
std::optional<std::string> read_small_file(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pb::shell::updater;
    if (argc == 2 && std::string_view(argv[1]) == "--idle") return 0;
    if (argc >= 3 && std::string_view(argv[1]) == "--measure") {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execvp(argv[2], argv + 2);
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return 2;
        std::printf("%ld\n", usage.ru_maxrss);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    }
    if (argc != 4) {
        std::fputs("usage: verify_file PUBLIC_KEY_FILE SIGNATURE_FILE FILE\n", stderr);
        return 2;
    }
    const auto key_text = read_small_file(argv[1]);
    const auto sig_text = read_small_file(argv[2]);
    if (!key_text || !sig_text) return 2;
    auto key = MinisignPublicKey::parse(*key_text);
    auto sig = MinisignSignature::parse(*sig_text);
    if (!key.ok() || !sig.ok()) return 2;
    auto st = verify_file(*key, *sig, argv[3]);
    if (!st.ok()) {
        std::fprintf(stderr, "%s\n", st.error().c_str());
        return 1;
    }
    return 0;
}
