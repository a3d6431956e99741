#pragma once
// Runs the two programs as a shell would, against one storage root.

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace pb::macwidget::testing
