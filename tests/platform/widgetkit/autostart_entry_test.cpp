// scripts/install-desktop-entry's autostart entry for the widget host: the
// session starts plumeboard-widgets host from wherever the build lies, and
// nothing is written when the widgets program is not beside the desktop one.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/desktop_entry_install.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"

namespace {

namespace fs = std::filesystem;
using pb::testing::file_text;
using pb::testing::wait_until;
using pb::testing::write_script;

// A PATH whose xdg-mime does nothing.
struct AutostartFixture : pb::testing::DesktopEntryInstall {
    void SetUp() override {
        DesktopEntryInstall::SetUp();
        path_first = root / "bin";
        fs::create_directories(path_first);
        write_script(path_first / "xdg-mime", "exit 0\n");
    }
};

TEST_F(AutostartFixture, StartsTheWidgetHostFromItsFolderWhateverThePath) {
    // The quoting must carry every character the Exec rules name.
    const fs::path dir = root / "a \"b\" $c `d` e\\f 'i' 한글";
    fs::create_directories(dir);
    write_script(dir / "plumeboard-desktop", "exit 0\n");
    write_script(dir / "plumeboard-widgets", "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");
    ASSERT_EQ(install(dir / "plumeboard-desktop").status, 0);

    const fs::path entry = root / "config/autostart/app.plumeboard.desktop.widgets.desktop";
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << file_text(entry);
    EXPECT_TRUE(g_desktop_app_info_get_nodisplay(info));
    GError* error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
        << (error ? error->message : "");
    ASSERT_TRUE(wait_until("the host to start", [&] { return !file_text(dir / "args").empty(); }));
    EXPECT_EQ(file_text(dir / "args"), "2\nhost\n--session\n");
    g_object_unref(info);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(entry.parent_path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{entry.filename()});
}

TEST_F(AutostartFixture, WritesNoAutostartEntryWithoutTheWidgetsProgram) {
    write_script(root / "plumeboard-desktop", "exit 0\n");
    ASSERT_EQ(install(root / "plumeboard-desktop").status, 0);
    EXPECT_TRUE(fs::exists(root / "data/applications/app.plumeboard.desktop.desktop"));
    EXPECT_FALSE(fs::exists(root / "config/autostart"));
}

}  // namespace
