// scripts/install-desktop-entry, run as a user would, against a temporary
// XDG_DATA_HOME and XDG_CONFIG_HOME, with the real desktop-file-utils and
// xdg-utils (scripts/install-deps installs them); the entry it writes is
// read back and launched by GIO.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/desktop_entry_install.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"

namespace {

namespace fs = std::filesystem;
using pb::testing::file_text;
using pb::testing::wait_until;
using pb::testing::write_script;

constexpr const char* kEntryName = "app.plumeboard.desktop.desktop";

struct InstallFixture : pb::testing::DesktopEntryInstall {
    // What xdg-mime recorded as the scheme's handler.
    std::string scheme_handler() const {
        const std::string list = file_text(config_home / "mimeapps.list");
        const std::string key = "x-scheme-handler/plumeboard=";
        const auto at = list.find(key);
        if (at == std::string::npos) return "";
        const auto end = list.find('\n', at);
        return list.substr(at + key.size(),
                           end == std::string::npos ? std::string::npos : end - at - key.size());
    }
};

TEST_F(InstallFixture, TheEntryOpensSchemeLinksWithTheProgramWhateverItsPath) {
    // Every character the Exec quoting must carry, and a space.
    const fs::path dir = root / "a \"b\" $c `d` e\\f &h 'i' 한글";
    fs::create_directories(dir);
    const fs::path program = dir / "plumeboard-desktop";
    write_script(program, "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");

    const Run run = install(program.string());
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path entry = data_home / "applications" / kEntryName;
    EXPECT_EQ(run.out, entry.string() + "\n");
    EXPECT_EQ(scheme_handler(), kEntryName);

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << file_text(entry);
    const char* const* types = g_app_info_get_supported_types(G_APP_INFO(info));
    ASSERT_NE(types, nullptr);
    EXPECT_TRUE(g_strv_contains(types, "x-scheme-handler/plumeboard"));
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Plumeboard");

    // Launched by the desktop with a link: the program gets the link as its
    // one argument, the hostile path intact.
    const std::string link = "plumeboard://note/42?from=$(id)&x='y'";
    GList* uris = g_list_append(nullptr, const_cast<char*>(link.c_str()));
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, &error);
    g_list_free(uris);
    ASSERT_TRUE(launched) << (error ? error->message : "");
    ASSERT_TRUE(wait_until("the program to run",
                           [&] { return fs::exists(dir / "args") && !file_text(dir / "args").empty(); }));
    EXPECT_EQ(file_text(dir / "args"), "1\n" + link + "\n");
    g_object_unref(info);
}

TEST_F(InstallFixture, ASecondRunReplacesTheEntryAndLeavesNoTemporaryFiles) {
    const fs::path program = root / "plumeboard-desktop";
    write_script(program, "exit 0\n");
    ASSERT_EQ(install(program.string()).status, 0);
    ASSERT_EQ(install(program.string()).status, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data_home / "applications"))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // The entry, and the cache update-desktop-database writes beside it.
    EXPECT_EQ(names, (std::vector<std::string>{kEntryName, "mimeinfo.cache"}));
    EXPECT_NE(file_text(data_home / "applications" / "mimeinfo.cache")
                  .find("x-scheme-handler/plumeboard=" + std::string(kEntryName) + ";"),
              std::string::npos);
    const std::string text = file_text(data_home / "applications" / kEntryName);
    // A plain path stands unquoted.
    EXPECT_NE(text.find("\nExec=" + program.string() + " %u\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=x-scheme-handler/plumeboard;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=app.plumeboard.desktop\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=" + program.string() + "\n"), std::string::npos) << text;
}

TEST_F(InstallFixture, RefusesWhatIsNotAnExecutableFileAndWritesNothing) {
    const fs::path plain = root / "not-executable";
    std::ofstream(plain) << "data";
    const fs::path with_break = root / "line\nbreak";
    write_script(with_break, "exit 0\n");
    // GLib would not launch an entry whose program path holds a %.
    const fs::path with_percent = root / "100%u";
    write_script(with_percent, "exit 0\n");
    // A desktop entry's values hold no control character.
    const fs::path with_tab = root / "a\tb";
    write_script(with_tab, "exit 0\n");
    for (const std::string& bad : {(root / "missing").string(), plain.string(), root.string(),
                                   with_break.string(), with_percent.string(), with_tab.string()}) {
        const Run run = install(bad);
        EXPECT_NE(run.status, 0) << bad;
        EXPECT_NE(run.err.find("install-desktop-entry: "), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(data_home / "applications" / kEntryName));
    EXPECT_EQ(scheme_handler(), "");
}

}  // namespace

namespace {

// The icon sizes that the build drew beside the program go into the hicolor
// theme under XDG_DATA_HOME, named as the entry's Icon= names them.
TEST_F(InstallFixture, TheProductIconIsInstalledInTheHicolorSizes) {
    const fs::path program = root / "bin" / "plumeboard-desktop";
    fs::create_directories(program.parent_path());
    write_script(program, "exit 0\n");
    for (const char* size : {"16x16", "48x48", "256x256"}) {
        const fs::path dir = root / "bin" / "icons" / "hicolor" / size / "apps";
        fs::create_directories(dir);
        std::ofstream(dir / "app.plumeboard.desktop.png", std::ios::binary) << "png " << size;
    }
    ASSERT_EQ(install(program.string()).status, 0);
    for (const char* size : {"16x16", "48x48", "256x256"})
        EXPECT_EQ(file_text(data_home / "icons" / "hicolor" / size / "apps" / "app.plumeboard.desktop.png"),
                  std::string("png ") + size);
}

// Every file and folder below `dir`, by its path relative to it.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(e.path().lexically_relative(dir));
    std::sort(out.begin(), out.end());
    return out;
}

// Before anything is written both programs' libraries are looked up: one
// the system lacks is named, with the tarball's apt-get line.
TEST_F(InstallFixture, AMissingLibraryIsNamedAndNothingIsWritten) {
    const fs::path dir = root / "unpacked" / "lib" / "plumeboard";
    fs::create_directories(dir);
    write_script(dir / "plumeboard-desktop", "exit 0\n");
    fs::copy_file(PB_NEEDS_ABSENT_LIBRARY_EXE, dir / "plumeboard-widgets");
    std::ofstream(root / "unpacked" / "REQUIREMENTS.txt")
        << "Plumeboard needs these packages:\n\n  sudo apt-get install libpb-absent1\n";
    const Run run = install((dir / "plumeboard-desktop").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("this system lacks libraries the programs need: libpb_test_absent_library.so"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("install them with: sudo apt-get install libpb-absent1\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(listing(data_home), std::vector<std::string>{});
    EXPECT_EQ(listing(config_home), std::vector<std::string>{});
}

// --remove takes back what the install wrote for this program, and leaves
// an entry another install wrote for another one.
TEST_F(InstallFixture, RemoveTakesBackEverythingItWrote) {
    const fs::path dir = root / "app";
    fs::create_directories(dir / "icons" / "hicolor" / "48x48" / "apps");
    write_script(dir / "plumeboard-desktop", "exit 0\n");
    write_script(dir / "plumeboard-widgets", "exit 0\n");
    std::ofstream(dir / "icons" / "hicolor" / "48x48" / "apps" / "app.plumeboard.desktop.png") << "png";
    ASSERT_EQ(install((dir / "plumeboard-desktop").string()).status, 0);
    EXPECT_EQ(scheme_handler(), kEntryName);
    EXPECT_TRUE(fs::exists(config_home / "autostart" / "app.plumeboard.desktop.widgets.desktop"));
    EXPECT_TRUE(
        fs::exists(data_home / "icons" / "hicolor" / "48x48" / "apps" / "app.plumeboard.desktop.png"));

    const Run removed = script({"--remove", (dir / "plumeboard-desktop").string()});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(listing(data_home), std::vector<std::string>{});
    EXPECT_EQ(listing(config_home), std::vector<std::string>{});

    // Another folder's install is not this program's to take back.
    const fs::path other = root / "other";
    fs::create_directories(other);
    write_script(other / "plumeboard-desktop", "exit 0\n");
    ASSERT_EQ(install((other / "plumeboard-desktop").string()).status, 0);
    const Run kept = script({"--remove", (dir / "plumeboard-desktop").string()});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("nothing of " + (dir / "plumeboard-desktop").string() + " to remove"),
              std::string::npos)
        << kept.err;
    EXPECT_TRUE(fs::exists(data_home / "applications" / kEntryName));
    EXPECT_EQ(scheme_handler(), kEntryName);
}

}  // namespace
