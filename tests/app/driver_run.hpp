#pragma once
// Runs plumeboard-desktop --headless on a batch of input lines in a fresh
// PB_HOME in a temporary folder, which lives as long as the run's result. The
// process has a time limit, so a hang fails the test instead of stalling it.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace pb::testing {

struct DriverRun {
    int exit_code = -1;
    std::vector<std::string> lines;
    std::string err;
    std::shared_ptr<const TempDir> dir;  // holds the input, the outputs and the home
    std::filesystem::path home;

    std::filesystem::path data() const { return home / "data"; }
};

// `prepare` gets the fresh PB_HOME before the program starts.
inline DriverRun run_driver(const std::vector<std::string>& input, const std::string& name,
                            const std::function<void(const std::filesystem::path&)>& prepare = {}) {
    namespace fs = std::filesystem;
    DriverRun r;
    r.dir = std::make_shared<const TempDir>();
    const fs::path dir = r.dir->path() / name;
    fs::create_directories(dir / "home");
    if (prepare) prepare(dir / "home");
    {
        std::ofstream in(dir / "in.jsonl");
        for (const auto& l : input) in << l << '\n';
    }
    const std::string cmd = "PB_HOME='" + (dir / "home").string() +
                            "' timeout 60 '" PB_DESKTOP_EXE "' --headless < '" + (dir / "in.jsonl").string() +
                            "' > '" + (dir / "out.jsonl").string() + "' 2> '" + (dir / "err.txt").string() +
                            "'";
    const int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream out(dir / "out.jsonl");
    for (std::string line; std::getline(out, line);) r.lines.push_back(line);
    std::ifstream err(dir / "err.txt");
    r.err.assign(std::istreambuf_iterator<char>(err), {});
    r.home = dir / "home";
    return r;
}

}  // namespace pb::testing
