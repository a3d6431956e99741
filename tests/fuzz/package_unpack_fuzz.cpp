// The update package unpacker and installer from outside bytes. Whatever the
// archive holds, nothing outside the new app's directory is written, the
// installed app is either the old one whole or a new one holding the
// program, and what is unpacked is only files, directories and links that
// stay inside.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/scratch_folder.hpp"
#include "platform/shell/updater/package_install.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using pb::shell::updater::InstallTarget;

constexpr const char* kOldProgram = "old program";
constexpr const char* kSentinel = "not to be touched";

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A sandbox per process: the folder holding the installed app, a folder
// beside it with a file that must never change, and a folder to unpack into.
struct Sandbox {
    fs::path root = pb::fuzz::scratch_folder("pb-fuzz-package");
    fs::path installed = root / "installed";
    fs::path app = installed / "Plumeboard";
    fs::path outside = root / "outside";
    fs::path into = root / "into";

    Sandbox() {
        fs::create_directories(outside);
        std::ofstream(outside / "sentinel") << kSentinel;
    }

    void reset() {
        std::error_code ec;
        fs::remove_all(installed, ec);
        fs::remove_all(into, ec);
        fs::create_directories(app);
        fs::create_directories(into);
        std::ofstream(app / "plumeboard-desktop") << kOldProgram;
    }

    // Nothing beside the sandbox's own folders, and the sentinel as it was.
    void check_outside_untouched() const {
        PB_FUZZ_CHECK(names_in(root) == (std::vector<std::string>{"installed", "into", "outside"}));
        PB_FUZZ_CHECK(names_in(outside) == std::vector<std::string>{"sentinel"});
        PB_FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(outside / "sentinel")));
        PB_FUZZ_CHECK(pb::testing::file_text(outside / "sentinel") == kSentinel);
    }
};

// Every entry below `dir` is a file without set-id bits, a directory, or a
// link that resolves inside `dir`.
void check_unpacked(const fs::path& dir) {
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    PB_FUZZ_CHECK(!ec);
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto status = it->symlink_status(ec);
        PB_FUZZ_CHECK(!ec);
        if (fs::is_symlink(status)) {
            const fs::path resolved = fs::weakly_canonical(it->path(), ec);
            PB_FUZZ_CHECK(!ec);
            const auto rel = resolved.lexically_relative(root);
            PB_FUZZ_CHECK(!rel.empty() && *rel.begin() != "..");
            continue;
        }
        PB_FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
        PB_FUZZ_CHECK((status.permissions() & (fs::perms::set_uid | fs::perms::set_gid)) == fs::perms::none);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Sandbox* sandbox = new Sandbox();
    sandbox->reset();
    const pb::shell::Bytes package(data, data + size);

    if (pb::shell::updater::unpack_package(package, sandbox->into).ok()) check_unpacked(sandbox->into);
    sandbox->check_outside_untouched();

    const InstallTarget target{sandbox->app, "plumeboard-desktop"};
    if (pb::shell::updater::install_package(package, target).ok()) {
        PB_FUZZ_CHECK(fs::is_regular_file(sandbox->app / "plumeboard-desktop"));
        check_unpacked(sandbox->app);
    } else {
        PB_FUZZ_CHECK(pb::testing::file_text(sandbox->app / "plumeboard-desktop") == kOldProgram);
        PB_FUZZ_CHECK(names_in(sandbox->app) == std::vector<std::string>{"plumeboard-desktop"});
    }
    PB_FUZZ_CHECK(names_in(sandbox->installed) == std::vector<std::string>{"Plumeboard"});
    sandbox->check_outside_untouched();
    return 0;
}
