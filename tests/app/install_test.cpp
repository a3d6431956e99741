// The install rules, run as a user or a package build runs them: the build
// installed into a temporary prefix, the installed tree moved to another
// folder and its programs run from there; the layout, the entries and the
// metadata read back and checked with the desktop's own validators.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/desktop_entry_text.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using pb::testing::run_child;

const std::string kId = PB_BUNDLE_IDENTIFIER;
constexpr const char* kNoon = "1789009200";

using pb::testing::entry_value;
using pb::testing::file_text;

// `cmake --install` of this build; an empty `destdir` leaves DESTDIR unset.
pb::testing::Output install(const fs::path& prefix, const std::string& destdir = "") {
    std::map<std::string, std::optional<std::string>> env = {{"DESTDIR", std::nullopt}};
    if (!destdir.empty()) env["DESTDIR"] = destdir;
    // Stripped: a Debug build's debug information names its build folder.
    return run_child({PB_CMAKE, {"--install", PB_BUILD_DIR, "--prefix", prefix.string(), "--strip"}, env});
}

// Every file below `root` by its path relative to it ("dir/" for a folder,
// "name -> target" for a link).
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = e.path().lexically_relative(root).string();
        if (e.is_symlink())
            out.insert(rel + " -> " + fs::read_symlink(e.path()).string());
        else if (e.is_directory())
            out.insert(rel + "/");
        else
            out.insert(rel);
    }
    return out;
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

Pixels pixels_of(const fs::path& png) {
    Pixels p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            p.argb.insert(p.argb.end(), row, row + p.width);
        }
    }
    cairo_surface_destroy(s);
    return p;
}

pb::testing::Output render(const std::string& widgets, const fs::path& home, const fs::path& png) {
    return run_child({widgets,
                      {"render", "--kind", "calendar", "--family", "large", "--scheme", "dark", "--now",
                       kNoon, "--out", png.string()},
                      {{"PB_HOME", home.string()}, {"TZ", "Asia/Seoul"}}});
}

class Install : public ::testing::Test {
protected:
    pb::testing::TempDir m_temp{"pb-install"};
    fs::path root = m_temp.path();
};

// Installed into a prefix and moved elsewhere, the programs run from the new
// place, find nothing of the build and carry no RUNPATH.
TEST_F(Install, AMovedInstallRunsFromWhereItIsAndNamesNothingOfTheBuild) {
    const fs::path prefix = root / "prefix";
    const auto installed = install(prefix);
    ASSERT_TRUE(installed.exit.ok()) << installed.exit.describe() << "\n" << installed.out << installed.err;

    const std::set<std::string> layout = tree(prefix);
    for (const std::string& expected : std::vector<std::string>{
             "bin/plumeboard-desktop -> ../lib/plumeboard/plumeboard-desktop",
             "bin/plumeboard-widgets -> ../lib/plumeboard/plumeboard-widgets",
             "lib/plumeboard/plumeboard-desktop",
             "lib/plumeboard/plumeboard-widgets",
             "share/applications/" + kId + ".desktop",
             "share/metainfo/" + kId + ".metainfo.xml",
             "share/icons/hicolor/scalable/apps/" + kId + ".svg",
             "etc/xdg/autostart/" + kId + ".widgets.desktop",
         })
        EXPECT_TRUE(layout.count(expected)) << expected;
    for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_TRUE(layout.count("share/icons/hicolor/" + std::string(size) + "/apps/" + kId + ".png"))
            << size;

    // The entries name the programs by the prefix's links.
    const std::string entry = file_text(prefix / "share/applications" / (kId + ".desktop"));
    EXPECT_EQ(entry_value(entry, "Exec"), (prefix / "bin/plumeboard-desktop").string() + " %u");
    EXPECT_EQ(entry_value(entry, "StartupWMClass"), kId);
    EXPECT_EQ(entry_value(entry, "MimeType"), "x-scheme-handler/plumeboard;");
    const std::string autostart = file_text(prefix / "etc/xdg/autostart" / (kId + ".widgets.desktop"));
    EXPECT_EQ(entry_value(autostart, "Exec"),
              (prefix / "bin/plumeboard-widgets").string() + " host --session");

    const fs::path moved = root / "moved";
    fs::copy(prefix, moved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(prefix);

    for (const char* program : {"plumeboard-desktop", "plumeboard-widgets"}) {
        const auto dynamic = run_child({"readelf", {"-d", (moved / "lib/plumeboard" / program).string()}});
        ASSERT_TRUE(dynamic.exit.ok()) << dynamic.err;
        EXPECT_EQ(dynamic.out.find("RUNPATH"), std::string::npos) << program << "\n" << dynamic.out;
        EXPECT_EQ(dynamic.out.find("RPATH"), std::string::npos) << program << "\n" << dynamic.out;
    }
    const std::string build_dir = PB_BUILD_DIR;
    for (const auto& e : fs::recursive_directory_iterator(moved)) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        EXPECT_EQ(file_text(e.path()).find(build_dir), std::string::npos)
            << e.path() << " names the build folder " << build_dir;
    }

    // The moved program answers a page call on its headless driver.
    const fs::path home = root / "home";
    fs::create_directories(home);
    const auto driven =
        run_child({(moved / "bin/plumeboard-desktop").string(), {"--headless"}, {{"PB_HOME", home.string()}}},
                  "{\"id\":1,\"call\":\"get_app_zoom\",\"args\":{},\"window\":\"main\","
                  "\"webview\":\"main\"}\n{\"tray\":\"tray_quit\"}\n");
    EXPECT_TRUE(driven.exit.ok()) << driven.exit.describe() << "\n" << driven.err;
    EXPECT_NE(std::find(driven.lines.begin(), driven.lines.end(), R"({"id":1,"ok":1.0})"), driven.lines.end())
        << driven.out << driven.err;

    // The moved widget host draws what the build's draws, pixel for pixel.
    const auto from_copy = render((moved / "bin/plumeboard-widgets").string(), home, root / "copy.png");
    ASSERT_TRUE(from_copy.exit.ok()) << from_copy.err;
    const auto from_build = render(PB_WIDGETS_EXE, home, root / "build.png");
    ASSERT_TRUE(from_build.exit.ok()) << from_build.err;
    const Pixels copy = pixels_of(root / "copy.png");
    const Pixels built = pixels_of(root / "build.png");
    ASSERT_GT(copy.width, 0);
    EXPECT_EQ(copy.width, built.width);
    EXPECT_EQ(copy.height, built.height);
    EXPECT_TRUE(copy.argb == built.argb) << "the moved host's pixels differ from the build's";
}

// --help answers on standard output with status 0 and names every option.
TEST_F(Install, EachProgramsHelpNamesEveryOption) {
    const struct {
        std::string program;
        std::vector<std::string> options;
    } cases[] = {
        {PB_DESKTOP_EXE,
         {"--demo-page", "--headless", "--version", "--help", "URL", "PB_HOME", "PB_WEB_SANDBOX"}},
        {PB_WIDGETS_EXE,
         {"host", "list", "snapshot", "timeline", "render", "--session", "--now", "--clock-file",
          "--zone-link", "--kind", "--family", "--locale", "--scheme", "--out", "--dump", "--version",
          "--help", "PB_HOME"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const auto help = run_child({c.program, {"--help"}});
        EXPECT_TRUE(help.exit.ok()) << help.exit.describe();
        EXPECT_EQ(help.err, "");
        for (const auto& option : c.options) EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

// On a system without the fonts the texts are set in, a render still
// succeeds and says once which families it needs; with them it says nothing.
TEST_F(Install, WithoutItsFontsTheWidgetsProgramSaysOnceWhichFamiliesItNeeds) {
    const fs::path fonts = root / "no-fonts";
    fs::create_directories(fonts / "dir");
    std::ofstream(fonts / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (fonts / "dir").string() << "</dir><cachedir>"
        << (fonts / "cache").string() << "</cachedir></fontconfig>\n";
    const auto draw = [&](std::optional<std::string> fontconfig) {
        return run_child({PB_WIDGETS_EXE,
                          {"render", "--kind", "agenda", "--family", "large", "--locale", "ko", "--now",
                           kNoon, "--out", (root / "agenda.png").string()},
                          {{"PB_HOME", (root / "home").string()},
                           {"TZ", "Asia/Seoul"},
                           {"FONTCONFIG_FILE", std::move(fontconfig)}}});
    };
    const std::string line =
        "plumeboard-widgets: some text has characters no installed font draws; it is set in the font "
        "families "
        "Inter, Noto Sans CJK KR and Noto Color Emoji (Debian: fonts-inter fonts-noto-cjk "
        "fonts-noto-color-emoji)";
    const auto bare = draw((fonts / "fonts.conf").string());
    ASSERT_TRUE(bare.exit.ok()) << bare.exit.describe() << "\n" << bare.err;
    std::size_t said = 0;
    for (std::size_t at = bare.err.find(line); at != std::string::npos; at = bare.err.find(line, at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << bare.err;
    const auto furnished = draw(std::nullopt);
    ASSERT_TRUE(furnished.exit.ok()) << furnished.err;
    EXPECT_EQ(furnished.err.find("no installed font"), std::string::npos) << furnished.err;
}

// The layout a package build makes: DESTDIR in front of every path, the
// prefixes /usr and /usr/local keeping their autostart entry in /etc, where
// desktops read it, the entries naming the prefix without DESTDIR, each
// placeholder filled once whatever the prefix holds; and the desktop's
// validators accept what is installed.
TEST_F(Install, DestdirAndTheUsrPrefixGiveThePackagesLayoutThatTheValidatorsAccept) {
    const struct {
        std::string prefix, exec_prefix, etc;
    } cases[] = {
        {"/usr", "/usr", "etc"},
        {"/usr/local", "/usr/local", "etc"},
        {"/opt/a;b @ICON@", "\"/opt/a;b @ICON@", "opt/a;b @ICON@/etc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const fs::path stage = root / "stage";
        fs::remove_all(stage);
        const auto installed = install(c.prefix, stage.string());
        ASSERT_TRUE(installed.exit.ok()) << installed.exit.describe() << "\n"
                                         << installed.out << installed.err;

        const fs::path usr = stage / c.prefix.substr(1);
        const fs::path entry = usr / "share/applications" / (kId + ".desktop");
        const fs::path autostart = stage / c.etc / "xdg/autostart" / (kId + ".widgets.desktop");
        const fs::path metainfo = usr / "share/metainfo" / (kId + ".metainfo.xml");
        ASSERT_TRUE(fs::exists(entry));
        ASSERT_TRUE(fs::exists(autostart));
        ASSERT_TRUE(fs::exists(metainfo));
        EXPECT_FALSE(fs::exists(usr / "etc") && c.etc == "etc");
        EXPECT_TRUE(fs::is_symlink(usr / "bin/plumeboard-desktop"));
        EXPECT_TRUE(fs::is_regular_file(usr / "lib/plumeboard/plumeboard-widgets"));
        const std::string quote = c.exec_prefix == c.prefix ? "" : "\"";
        EXPECT_EQ(entry_value(file_text(entry), "Exec"),
                  c.exec_prefix + "/bin/plumeboard-desktop" + quote + " %u");
        EXPECT_EQ(entry_value(file_text(entry), "TryExec"), c.prefix + "/bin/plumeboard-desktop");
        EXPECT_EQ(entry_value(file_text(entry), "Icon"), kId);
        EXPECT_EQ(entry_value(file_text(autostart), "Exec"),
                  c.exec_prefix + "/bin/plumeboard-widgets" + quote + " host --session");
        EXPECT_EQ(entry_value(file_text(autostart), "TryExec"), c.prefix + "/bin/plumeboard-widgets");
        EXPECT_EQ(file_text(metainfo).find(stage.string()), std::string::npos);
        if (c.prefix != "/usr") continue;

        for (const fs::path& e : {entry, autostart}) {
            const auto checked = run_child({"desktop-file-validate", {e.string()}});
            EXPECT_TRUE(checked.exit.ok()) << e << "\n" << checked.out << checked.err;
            EXPECT_EQ(checked.out.find("error:"), std::string::npos) << e << "\n" << checked.out;
        }
        const auto checked =
            run_child({"appstreamcli", {"validate", "--no-net", "--no-color", metainfo.string()}});
        EXPECT_TRUE(checked.exit.ok()) << checked.out << checked.err;
        EXPECT_EQ(checked.out.find("E: "), std::string::npos) << checked.out;
        // The metadata's launchable is the entry's own name.
        EXPECT_NE(
            file_text(metainfo).find("<launchable type=\"desktop-id\">" + kId + ".desktop</launchable>"),
            std::string::npos);
    }
}

}  // namespace
