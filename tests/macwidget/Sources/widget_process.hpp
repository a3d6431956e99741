#pragma once
// Runs the two programs as a shell would, against one storage root, and
// stores snapshots through the desktop program as the page does.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "support/child_process.hpp"

namespace pb::macwidget::testing {

struct Output {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs `command` under a shell with PB_HOME set, standard output and error
// captured, through the shared child helper, whose deadline keeps a stuck
// program from hanging the test. The programs inherit the test's leak
// checker settings, so a leak in them fails the run.
inline Output runProgram(const std::filesystem::path& home, const std::string& command,
                         const std::string& input = "") {
    const auto run = pb::testing::run_child(
        {"/bin/sh", {"-c", command}, {{"PB_HOME", home.string()}, {"LANG", "C"}, {"LANGUAGE", ""}}}, input);
    Output result;
    result.code = run.exit.exited ? run.exit.code : -1;
    result.out = run.out;
    result.err = run.err;
    if (!run.exit.exited) result.err += "\n[test] " + command + ": " + run.exit.describe();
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
