// An installed program updating itself, as a user's install does: this
// build installed into a temporary prefix with the test-only program of
// update_check_program.cmake in its application folder, started on a private
// X server with every proxy variable naming a loopback proxy that tunnels
// only "localhost:443" to a loopback HTTPS server. The server publishes a
// signed newer version; the update prompt is answered through the
// accessibility tree as a screen-reader user would, and the new version is
// in place and started after the pass.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/tunnel_proxy.hpp"
#include "platform/shell/updater/support/https_server.hpp"
#include "platform/shell/updater/support/package_builder.hpp"
#include "platform/shell/updater/support/test_signer.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace {

namespace fs = std::filesystem;
using pb::testing::run_child;

// GTK names a message dialog for screen readers by its kind, in the
// program's language (C here), not by its title.
constexpr const char* kPromptName = "Information";
constexpr const char* kPromptAccept = "지금 다시 시작";

// The program of the newer version: it answers --version and otherwise
// says it was started.
const std::string kNewProgram =
    "#!/bin/sh\n"
    "if [ \"$1\" = --version ]; then echo 'Plumeboard 1.4.43'; exit 0; fi\n"
    "echo 'plumeboard-desktop 1.4.43 started'\n";

// The child-index path ("0.2.1") of the first object in the probe's dump
// whose line starts with `line` after its indent; "" when there is none.
std::string path_of(const std::string& dump, const std::string& line) {
    std::vector<int> index;  // index[d]: the current object's place among its siblings at depth d
    std::istringstream in(dump);
    for (std::string l; std::getline(in, l);) {
        const std::size_t indent = l.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        const std::size_t depth = indent / 2;
        if (index.size() > depth) {
            ++index[depth];
            index.resize(depth + 1);
        } else {
            index.resize(depth + 1, 0);
        }
        if (depth > 0 && l.compare(indent, line.size(), line) == 0) {
            std::string path;
            for (std::size_t d = 1; d <= depth; ++d) path += (d > 1 ? "." : "") + std::to_string(index[d]);
            return path;
        }
    }
    return "";
}

TEST(UpdateInstall, AnInstalledProgramReplacesItselfWithTheSignedNewerVersionAndStartsIt) {
    pb::testing::TempDir temp{"pb-update-install"};
    const fs::path root = temp.path();
    const fs::path prefix = root / "prefix";
    const auto installed = run_child(
        {PB_CMAKE, {"--install", PB_BUILD_DIR, "--prefix", prefix.string()}, {{"DESTDIR", std::nullopt}}});
    ASSERT_TRUE(installed.exit.ok()) << installed.exit.describe() << "\n" << installed.out << installed.err;
    const fs::path program = prefix / "lib/plumeboard/plumeboard-desktop";
    fs::copy_file(PB_UPDATE_CHECK_EXE, program, fs::copy_options::overwrite_existing);

    // The newer version, signed with the key the test-only program trusts.
    const auto signer = pb::test::TestSigner::from_phrase("plumeboard update-install test key", "PBTEST01");
    const auto package = pb::test::make_tar_gz({
        {pb::test::TarEntry::Type::File, "plumeboard-desktop", kNewProgram, "", 0755},
        {pb::test::TarEntry::Type::File, "VERSION", "1.4.43", "", 0644},
    });
    pb::test::HttpsServer server;
    server.set_route("/pkg", pb::test::Route{200, std::string(package.begin(), package.end())});
    server.set_route(
        "/downloads/latest.json",
        pb::test::Route{200,
                        R"({"version":"1.4.43","notes":"n","pub_date":"2026-12-16T09:30:00Z","platforms":)"
                        R"({"linux-x86_64":{"url":"https://localhost/pkg","signature":")" +
                            signer.signature_base64(package) + R"("}}})",
                        "application/json"});
    const std::string base = server.base_url();
    pb::testing::TunnelProxy proxy("localhost:443", std::stoi(base.substr(base.rfind(':') + 1)));
    ASSERT_GT(proxy.port(), 0);

    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
    const fs::path home = root / "home";
    fs::create_directories(home);
    std::map<std::string, std::optional<std::string>> env = {
        {"PB_HOME", (home / "pb").string()},
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"LC_ALL", "C.UTF-8"},
        {"LANGUAGE", std::nullopt},
        // WebKit's loads take the proxy variables through libproxy.
        {"GIO_USE_PROXY_RESOLVER", "libproxy"},
        {"no_proxy", std::nullopt},
        {"NO_PROXY", std::nullopt},
    };
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        env[name] = address;
    pb::testing::Child app(pb::testing::Command{(prefix / "bin/plumeboard-desktop").string(), {}, env});
    ASSERT_TRUE(app.started()) << app.error();

    // The prompt, once the package is downloaded and verified, read and
    // answered through the accessibility tree.
    const std::string pid = std::to_string(app.pid());
    std::string dump;
    std::string probe_err;
    const auto reached = [&] {
        std::string out = "proxy:";
        for (const auto& t : proxy.targets()) out += " " + t;
        out += "\nserver:";
        for (const auto& r : server.requests()) out += " " + r.path;
        out += "\nprobe: " + probe_err;
        out += "\nwindows:\n" + run_child({"xwininfo", {"-root", "-tree"}}).out;
        return out + "\n" + app.err();
    };
    // The program's start, the check and the download: well within the
    // case's limit on a loaded machine.
    ASSERT_TRUE(pb::testing::Wait("the update prompt")
                    .within(std::chrono::seconds(60))
                    .every(std::chrono::milliseconds(100))
                    .until([&] {
                        if (app.exited()) return true;
                        const auto probe = run_child({PB_ATSPI_PROBE, {"dump", pid, kPromptName}});
                        dump = probe.out;
                        probe_err = probe.err;
                        return probe.exit.ok();
                    }))
        << reached();
    ASSERT_FALSE(dump.empty()) << "the program ended first: " << reached();
    EXPECT_NE(dump.find("Plumeboard 1.4.43 다운로드와 검증이 끝났어요."), std::string::npos) << dump;
    EXPECT_NE(run_child({"xwininfo", {"-root", "-tree"}}).out.find("\"Plumeboard 업데이트 준비됨\""),
              std::string::npos)
        << "the prompt's window has its title";
    const std::string button = path_of(dump, std::string("push button \"") + kPromptAccept + "\"");
    ASSERT_FALSE(button.empty()) << dump;
    const auto pressed = run_child({PB_ATSPI_PROBE, {"do", pid, kPromptName, button}});
    ASSERT_TRUE(pressed.exit.ok()) << pressed.out << pressed.err;

    // The program exits, and the restart starts the new one in its place.
    const auto ended = app.wait();
    EXPECT_TRUE(ended.ok()) << ended.describe() << "\n" << app.err();
    EXPECT_NE(app.out().find("plumeboard-desktop 1.4.43 started"), std::string::npos)
        << app.out() << app.err();
    EXPECT_EQ(pb::testing::file_text(prefix / "lib/plumeboard/VERSION"), "1.4.43");
    const auto version = run_child({(prefix / "bin/plumeboard-desktop").string(), {"--version"}});
    EXPECT_EQ(version.out, "Plumeboard 1.4.43\n");
    EXPECT_EQ(app.err().find("[plumeboard] update"), std::string::npos) << app.err();

    // Only the release host was reached, through the proxy; the web
    // origin's page load was refused there.
    const auto requests = server.requests();
    std::vector<std::string> paths;
    for (const auto& r : requests) paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/downloads/latest.json", "/pkg"}));
    for (const auto& target : proxy.targets())
        EXPECT_TRUE(target == "localhost:443" || target == "plumeboard.app:443") << target;
}

}  // namespace
