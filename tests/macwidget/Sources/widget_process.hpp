#pragma once
// Runs the two programs as a shell would, against one storage root, and
// stores snapshots through the desktop program as the page does.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.hpp"

namespace pb::macwidget::testing {

struct Output {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs `command` under a shell with PB_HOME set, standard output and error
// captured. `timeout` keeps a stuck program from hanging the test. Leak
// checking stays on, with the suppressions for the font stack's caches, so a
// leak in the programs fails the run.
inline Output runProgram(const std::filesystem::path& home, const std::string& command,
                         const std::string& input = "") {
    auto errFile = home / "stderr.txt";
    std::string line = "PB_HOME='" + home.string() +
                       "' LSAN_OPTIONS='suppressions=" PB_TEST_SOURCE_DIR
                       "/lsan.supp' LANG=C LANGUAGE= timeout 60 " +
                       command + " 2>'" + errFile.string() + "'";
    if (!input.empty()) {
        auto in = home / "driver-input.jsonl";
        std::ofstream(in) << input;
        line += " < '" + in.string() + "'";
    }
    Output result;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (auto err = files::read_file(errFile); err.ok()) result.err = *err;
    return result;
}

inline const std::string kWidgets = PB_WIDGETS_EXE;
// Built before these tests (a build dependency), so it is never missing.
inline const std::string kDesktop = PB_DESKTOP_EXE;

// Stores each snapshot in turn through plumeboard-desktop's headless driver:
// one widget_set_snapshot call per snapshot, each followed by a second of the
// driver's virtual time for its write. `env` ("env TZ=…", say) goes before
// the program. The driver must exit cleanly and every call answer ok with
// the snapshot's size.
inline void storeThroughDesktop(const std::filesystem::path& home, const std::vector<std::string>& snapshots,
                                const std::string& env = "") {
    std::string input;
    for (std::size_t i = 0; i < snapshots.size(); ++i)
        input += R"({"id":)" + std::to_string(i + 1) +
                 R"(,"call":"widget_set_snapshot","args":{"snapshot":)" + snapshots[i] + "}}\n" +
                 R"({"wait":1})" + "\n";
    auto stored = runProgram(home, env + kDesktop + " --headless", input);
    ASSERT_EQ(stored.code, 0) << stored.err;
    for (std::size_t i = 0; i < snapshots.size(); ++i)
        EXPECT_NE(stored.out.find(R"({"id":)" + std::to_string(i + 1) + R"(,"ok":{"ok":true,"bytes":)" +
                                  std::to_string(snapshots[i].size()) + "}}"),
                  std::string::npos)
            << stored.out << stored.err;
}

}  // namespace pb::macwidget::testing
