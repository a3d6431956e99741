#pragma once
// Runs plumeboard-desktop --headless on a batch of input lines in a fresh
// PB_HOME in a temporary folder, which lives as long as the run's result. The
// run goes through the shared child helper, whose deadline kills a hung
// program, so a hang fails the test instead of stalling it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace pb::testing {

struct DriverRun {
    int exit_code = -1;  // -1 when the program did not exit by itself
    std::vector<std::string> lines;
    std::string err;
    std::shared_ptr<const TempDir> dir;  // holds the home
    std::filesystem::path home;

    std::filesystem::path data() const { return home / "data"; }
};

// Runs the driver on `input` with `home` as PB_HOME.
inline DriverRun run_driver_in(const std::filesystem::path& home, const std::vector<std::string>& input) {
    std::string text;
    for (const auto& l : input) text += l + "\n";
    const Output o = run_child({PB_DESKTOP_EXE, {"--headless"}, {{"PB_HOME", home.string()}}}, text);
    DriverRun r;
    r.exit_code = o.exit.exited ? o.exit.code : -1;
    r.lines = o.lines;
    r.err = o.err;
    if (!o.exit.exited) r.err += "\n[test] the driver " + o.exit.describe();
    r.home = home;
    return r;
}

// `prepare` gets the fresh PB_HOME before the program starts.
inline DriverRun run_driver(const std::vector<std::string>& input, const std::string& name,
                            const std::function<void(const std::filesystem::path&)>& prepare = {}) {
    auto dir = std::make_shared<const TempDir>();
    const std::filesystem::path home = dir->path() / name / "home";
    std::filesystem::create_directories(home);
    if (prepare) prepare(home);
    DriverRun r = run_driver_in(home, input);
    r.dir = std::move(dir);
    return r;
}

}  // namespace pb::testing
