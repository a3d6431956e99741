// scripts/install-desktop-entry's autostart entry for the widget host: the
// session starts plumeboard-widgets host from wherever the build lies, and
// nothing is written when the widgets program is not beside the desktop one.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace {

namespace fs = std::filesystem;
using pb::testing::wait_until;

const fs::path kScript = fs::path(PB_TEST_SOURCE_DIR) / ".." / "scripts" / "install-desktop-entry";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_script(const fs::path& p, const std::string& body) {
    std::ofstream(p, std::ios::binary) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
}

struct AutostartFixture : ::testing::Test {
    void SetUp() override {
        fs::create_directories(root / "bin");
        write_script(root / "bin/xdg-mime", "exit 0\n");
    }

    // Runs the script in an environment of only the XDG homes, HOME and a
    // PATH whose xdg-mime does nothing; its exit code.
    int install(const fs::path& program) {
        const auto run = pb::testing::run_child({kScript.string(),
                                                 {program.string()},
                                                 {{"XDG_DATA_HOME", (root / "data").string()},
                                                  {"XDG_CONFIG_HOME", (root / "config").string()},
                                                  {"HOME", root.string()},
                                                  {"PATH", (root / "bin").string() + ":/usr/bin:/bin"}},
                                                 false,
                                                 root});
        if (!run.exit.exited)
            ADD_FAILURE() << "install-desktop-entry: " << run.exit.describe() << " " << run.err;
        return run.exit.code;
    }

    pb::testing::TempDir m_temp{"pb-autostart"};
    fs::path root = m_temp.path();
};

TEST_F(AutostartFixture, StartsTheWidgetHostFromItsFolderWhateverThePath) {
    // The quoting must carry every character the Exec rules name.
    const fs::path dir = root / "a \"b\" $c `d` e\\f 'i' 한글";
    fs::create_directories(dir);
    write_script(dir / "plumeboard-desktop", "exit 0\n");
    write_script(dir / "plumeboard-widgets", "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");
    ASSERT_EQ(install(dir / "plumeboard-desktop"), 0);

    const fs::path entry = root / "config/autostart/app.plumeboard.desktop.widgets.desktop";
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << read_file(entry);
    EXPECT_TRUE(g_desktop_app_info_get_nodisplay(info));
    GError* error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
        << (error ? error->message : "");
    ASSERT_TRUE(wait_until("the host to start", [&] { return !read_file(dir / "args").empty(); }));
    EXPECT_EQ(read_file(dir / "args"), "2\nhost\n--session\n");
    g_object_unref(info);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(entry.parent_path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{entry.filename()});
}

TEST_F(AutostartFixture, WritesNoAutostartEntryWithoutTheWidgetsProgram) {
    write_script(root / "plumeboard-desktop", "exit 0\n");
    ASSERT_EQ(install(root / "plumeboard-desktop"), 0);
    EXPECT_TRUE(fs::exists(root / "data/applications/app.plumeboard.desktop.desktop"));
    EXPECT_FALSE(fs::exists(root / "config/autostart"));
}

}  // namespace
