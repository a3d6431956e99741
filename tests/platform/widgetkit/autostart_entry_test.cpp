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
        gchar* dir = g_dir_make_tmp("pb-autostart-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        root = dir;
        g_free(dir);
        fs::create_directories(root / "bin");
        write_script(root / "bin/xdg-mime", "exit 0\n");
    }
    void TearDown() override { fs::remove_all(root); }

    int install(const fs::path& program) {
        const std::string script = kScript.string(), target = program.string();
        const std::string data = "XDG_DATA_HOME=" + (root / "data").string();
        const std::string config = "XDG_CONFIG_HOME=" + (root / "config").string();
        const std::string home = "HOME=" + root.string();
        const std::string path = "PATH=" + (root / "bin").string() + ":/usr/bin:/bin";
        const gchar* argv[] = {script.c_str(), target.c_str(), nullptr};
        const gchar* envp[] = {data.c_str(), config.c_str(), home.c_str(), path.c_str(), nullptr};
        gint status = -1;
        GError* error = nullptr;
        if (!g_spawn_sync(root.c_str(), const_cast<gchar**>(argv), const_cast<gchar**>(envp),
                          G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, nullptr, &status, &error)) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
        }
        return status;
    }

    fs::path root;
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
    EXPECT_EQ(read_file(dir / "args"), "1\nhost\n");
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
