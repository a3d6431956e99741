#pragma once
// scripts/install-desktop-entry run as a user would, against a home of the
// test's own: only the XDG data and config homes, HOME and PATH in its
// environment, its working folder the test's folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace pb::testing {

// An executable shell script with `body`.
inline void write_script(const std::filesystem::path& file, const std::string& body) {
    std::ofstream(file, std::ios::binary) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

struct DesktopEntryInstall : ::testing::Test {
    struct Run {
        int status = -1;  // the exit code, -1 when it did not exit by itself
        std::string out, err;
    };

    void SetUp() override { std::filesystem::create_directories(config_home); }

    // The script with `args`; `path_first`, when set, is searched before the
    // test's PATH.
    Run script(std::vector<std::string> args) const {
        const char* path = std::getenv("PATH");
        std::string search = path ? path : "/usr/bin:/bin";
        if (!path_first.empty()) search = path_first.string() + ":" + search;
        const auto run = run_child(
            {(std::filesystem::path(PB_TEST_SOURCE_DIR) / ".." / "scripts" / "install-desktop-entry")
                 .string(),
             std::move(args),
             {{"XDG_DATA_HOME", data_home.string()},
              {"XDG_CONFIG_HOME", config_home.string()},
              {"HOME", root.string()},
              {"PATH", search}},
             false,
             root});
        if (!run.exit.exited)
            ADD_FAILURE() << "install-desktop-entry: " << run.exit.describe() << " " << run.err;
        return {run.exit.code, run.out, run.err};
    }
    Run install(const std::filesystem::path& program) const { return script({program.string()}); }

    TempDir m_temp{"pb-entry"};
    std::filesystem::path root = m_temp.path();
    std::filesystem::path data_home = root / "data";
    std::filesystem::path config_home = root / "config";
    std::filesystem::path path_first;
};

}  // namespace pb::testing
