// Page zoom: the ladder, the zoom file, the commit protocol with its
// roll-back, the View menu and its events, and the zoom commands.

#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/files.hpp"
#include "platform/shell/headless/headless_menu.hpp"
#include "shell_fixture.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/zoom.hpp"

namespace pb {
namespace {

namespace fs = std::filesystem;

TEST(ZoomLadder, Steps) {
    struct Row {
        // The start value, then the expected result of one step in and of one step out.
        double from, in, out;
    };
    // Between rungs a step goes to the neighbour in its direction: 1.05 gives 1.1 or 1.0. A value
    // within a tiny distance counts as the rung, so 1.0000005 steps out to 0.9, not 1.0. Where no
    // rung lies further on, the input comes back unchanged: 2.5 in stays 2.5, and 1.999999 in is
    // not rounded to 2.0.
    const Row rows[] = {
        {1.0, 1.1, 0.9},
        {0.67, 0.75, 0.5},
        {1.9, 2.0, 1.75},
        {0.4, 0.5, 0.4},
        {2.0, 2.0, 1.75},
        {2.5, 2.5, 2.0},
        {1.05, 1.1, 1.0},
        {0.5, 0.67, 0.5},
        {0.45, 0.5, 0.45},
        {1.0000005, 1.1, 0.9},
        {0.9999995, 1.1, 0.9},
        {1.999999, 1.999999, 1.75},
        {0.500001, 0.67, 0.500001},
        {3.0, 3.0, 2.0},
    };
    for (const auto& r : rows) {
        // Exact comparison of doubles works because the result is either a rung's own value or the
        // untouched input.
        EXPECT_EQ(zoom_ladder_in(r.from), r.in) << r.from;
        EXPECT_EQ(zoom_ladder_out(r.from), r.out) << r.from;
    }
}

TEST(ZoomFile, ReaderTable) {
    struct Row {
        std::string text;
        ZoomSettings want;
    };
    // An empty expectation means the text is rejected and the defaults apply. Both a bare number
    // and an object are read, with 0.4 and 3.0 as inclusive limits; 3.5 is rejected, not clamped.
    // A "unified" that is not a boolean only counts as false, while a "zoom" that is not a number
    // rejects the whole text. Trailing characters other than white space reject either form.
    const Row rows[] = {
        {"1.25\n", {1.25, false}},
        {" \t1.5 \r\n", {1.5, false}},
        {"0.4", {0.4, false}},
        {"3.0", {3.0, false}},
        {"+2", {2.0, false}},
        {"3.5", {}},
        {"-1", {}},
        {"NaN", {}},
        {"inf", {}},
        {"", {}},
        {"1.5x", {}},
        {R"({"unified":true,"version":2,"zoom":1.5})", {1.5, true}},
        {R"({"zoom":1.5,"unified":"true"})", {1.5, false}},
        {R"({"zoom":"1.5","unified":true})", {}},
        {R"({"zoom":3.5,"unified":true})", {}},
        {R"({"unified":true})", {}},
        {R"({"zoom":2})", {2.0, false}},
        {R"({"zoom":15e-1})", {1.5, false}},
        {R"({"zoom":0.39})", {}},
        {R"({"zoom":1.5,"other":[1,2]})", {1.5, false}},
        {R"( {"zoom":1.5} )", {1.5, false}},
        {"[1.5]", {}},
        {"{}", {}},
        {R"({"zoom":1.5} x)", {}},
        {R"({"zoom":1.5)", {}},
        {"\xff\xfe", {}},
        {"null", {}},
    };
    for (const auto& r : rows) EXPECT_EQ(parse_zoom_settings(r.text), r.want) << r.text;
}

TEST(ZoomFile, WrittenForm) {
    // The form is exact: keys in alphabetical order, no spaces, and whole numbers keep their ".0".
    EXPECT_EQ(zoom_settings_text(false, 1.0), R"({"unified":false,"version":2,"zoom":1.0})");
    EXPECT_EQ(zoom_settings_text(true, 0.67), R"({"unified":true,"version":2,"zoom":0.67})");
    EXPECT_EQ(zoom_settings_text(false, 2.0), R"({"unified":false,"version":2,"zoom":2.0})");
    EXPECT_EQ(zoom_settings_text(false, 1.25), R"({"unified":false,"version":2,"zoom":1.25})");
    // JSON has no NaN, so it is written as null.
    EXPECT_EQ(zoom_settings_text(false, std::nan("")), R"({"unified":false,"version":2,"zoom":null})");
}

class ZoomTest : public testing::ShellTest {
protected:
    void write_zoom(const std::string& text) {
        // The fixture only names the data directory; it does not exist until something creates it.
        fs::create_directories(data_dir);
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the program reads them. Binary mode keeps line ends as given.
        std::ofstream(data_dir / "zoom", std::ios::binary) << text;
    }
    std::string zoom_file() {
        auto t = files::read_file(data_dir / "zoom");
        return t.ok() ? *t : "<none>";
    }
    std::vector<std::string> records_starting(const std::string& prefix) {
        std::vector<std::string> out;
        // Keeps the order of the records, and matches only at the start of each one.
        for (const auto& r : backend.records())
            if (r.rfind(prefix, 0) == 0) out.push_back(r);
        return out;
    }
};

TEST_F(ZoomTest, LoadsOnceAtStartAndAppliesOnlyAZoomOtherThanOne) {
    struct Row {
        const char* file;  // nullptr: none
        double zoom;
        bool applied;
    };
    // The check against 1 is exact, unlike the ladder's tolerance: 1.0000001 is applied to the
    // window, while 1.0 and a missing file are not.
    const Row rows[] = {{nullptr, 1.0, false},
                        {"1.0", 1.0, false},
                        {"1.0000001", 1.0000001, true},
                        {R"({"zoom":1.5,"unified":true})", 1.5, true}};
    for (const auto& r : rows) {
        // Removes the previous row's file, so that the row without one really starts from nothing.
        fs::remove_all(data_dir);
        if (r.file) write_zoom(r.file);
        // The backend is shared by all rows; without this the counts below would include earlier
        // starts.
        backend.clear_records();
        start();
        auto state = handle().try_state<ZoomState>();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->zoom, r.zoom) << (r.file ? r.file : "none");
        EXPECT_EQ(records_starting(R"({"window":"main","op":"set_zoom")").size(), r.applied ? 1u : 0u)
            << (r.file ? r.file : "none");
        if (r.file) {
            // A bare number such as "1.0" must stay as it is and not be turned into the object
            // form merely by starting.
            EXPECT_EQ(zoom_file(), r.file) << "nothing is written back at start";
        }
    }
}

TEST_F(ZoomTest, AppliedZoomFailureKeepsTheLoadedValue) {
    write_zoom("1.5");
    // Injected before start(), because the stored zoom is applied during setup.
    backend.fail("window.main.set_zoom");
    start();
    // A failed apply at start does not reset the state, so the stored 1.5 is still the current
    // zoom.
    EXPECT_EQ(handle().try_state<ZoomState>()->zoom, 1.5);
}

TEST_F(ZoomTest, MenuZoomWritesTheFileAndEmitsToEveryWebview) {
    auto& app = start();
    shell::WindowOptions o;
    o.label = "widget";
    // A second webview shows that the event goes to both pages while the zoom itself is set on
    // main only.
    ASSERT_TRUE(handle().create_window(o).ok());
    backend.clear_records();
    app.menu_event("zoom_in");
    // With no file the zoom starts at 1.0, and one step in gives 1.1.
    EXPECT_EQ(zoom_file(), R"({"unified":false,"version":2,"zoom":1.1})");
    // Saving goes through zoom.tmp and a rename, so no temporary file may be left after a success.
    EXPECT_FALSE(fs::exists(data_dir / "zoom.tmp"));
    // The window is zoomed before the pages are told, so a page receiving the event already has
    // the new zoom.
    EXPECT_EQ(backend.records(), (std::vector<std::string>{
                                     R"({"window":"main","op":"set_zoom","zoom":1.1})",
                                     R"({"event":"pb-app-zoom-changed","webview":"main","payload":1.1})",
                                     R"({"event":"pb-app-zoom-changed","webview":"widget","payload":1.1})",
                                 }));
    EXPECT_EQ(*bridge::get_app_zoom(handle()), "1.1");
}

TEST_F(ZoomTest, MenuItemsKeepTheUnifiedFlagAndRepeatAtTheEnds) {
    // Starts at the top rung with the flag set, so the first steps in cannot change the value.
    write_zoom(R"({"zoom":2.0,"unified":true})");
    auto& app = start();
    struct Step {
        const char* id;
        const char* file;
    };
    // The steps build on each other: 2.0 stays 2.0 twice, the reset gives 1.0 and then repeats it,
    // and one step out from there gives 0.9.
    const Step steps[] = {
        {"zoom_in", R"({"unified":true,"version":2,"zoom":2.0})"},
        {"zoom_in_alt", R"({"unified":true,"version":2,"zoom":2.0})"},
        {"zoom_reset", R"({"unified":true,"version":2,"zoom":1.0})"},
        {"zoom_reset", R"({"unified":true,"version":2,"zoom":1.0})"},
        {"zoom_out", R"({"unified":true,"version":2,"zoom":0.9})"},
    };
    for (const auto& s : steps) {
        // Deleting the file first proves that this step wrote it, even when the zoom did not
        // change.
        fs::remove(data_dir / "zoom");
        backend.clear_records();
        app.menu_event(s.id);
        EXPECT_EQ(zoom_file(), s.file) << s.id;
        EXPECT_EQ(records_starting(R"({"event":"pb-app-zoom-changed")").size(), 1u) << s.id;
    }
}

TEST_F(ZoomTest, CommitRollsBackOnAFailedSaveOrApply) {
    auto& app = start();
    app.menu_event("zoom_in");  // 1.1 stored
    struct Row {
        const char* name;
        std::function<void()> inject;
        std::function<void()> heal;
        // True where the save succeeds before the failure, so the roll-back has to write the old
        // value to the file again.
        bool file_rewritten;
    };
    // Each row breaks one stage of the commit: finding the directory, writing the temporary file,
    // renaming it, and zooming the webview.
    const Row rows[] = {
        {"no app data directory", [&] { backend.fail("app_data_dir"); },
         [&] { backend.heal("app_data_dir"); }, false},
        {"zoom.tmp cannot be written", [&] { fs::create_directories(data_dir / "zoom.tmp"); },
         [&] { fs::remove_all(data_dir / "zoom.tmp"); }, false},
        {"the rename fails",
         [&] {
             fs::remove(data_dir / "zoom");
             // A non-empty directory in the place of the zoom file cannot be replaced by renaming
             // a file over it.
             fs::create_directories(data_dir / "zoom" / "x");
         },
         [&] {
             fs::remove_all(data_dir / "zoom");
             // The injection deleted the stored file, so it is put back here for the following row
             // and the final check.
             std::ofstream(data_dir / "zoom") << R"({"unified":false,"version":2,"zoom":1.1})";
         },
         false},
        {"the webview refuses the zoom", [&] { backend.fail("window.main.set_zoom"); },
         [&] { backend.heal("window.main.set_zoom"); }, true},
    };
    for (const auto& r : rows) {
        r.inject();
        backend.clear_records();
        app.menu_event("zoom_in");
        EXPECT_TRUE(records_starting(R"({"event")").empty()) << r.name;
        EXPECT_EQ(*bridge::get_app_zoom(handle()), "1.1") << r.name;
        // The row that blocks writing uses a directory named zoom.tmp, which may stay; a regular
        // file of that name would be a leftover.
        EXPECT_FALSE(fs::exists(data_dir / "zoom.tmp") && !fs::is_directory(data_dir / "zoom.tmp")) << r.name;
        if (r.file_rewritten) {
            // The new value had already been saved when the webview refused, so reading 1.1 here
            // shows that the old one was written back.
            EXPECT_EQ(zoom_file(), R"({"unified":false,"version":2,"zoom":1.1})") << r.name;
        }
        // The commands answer null on the same failures.
        EXPECT_EQ(*bridge::set_app_zoom(handle(), 2.0), "null") << r.name;
        EXPECT_EQ(*bridge::get_app_zoom(handle()), "1.1") << r.name;
        r.heal();
    }
    EXPECT_EQ(zoom_file(), R"({"unified":false,"version":2,"zoom":1.1})");
}

TEST_F(ZoomTest, TheLockCoversTheApplyAndIsReleasedBeforeTheEvent) {
    auto& app = start();
    auto state = handle().try_state<ZoomState>();
    ASSERT_NE(state, nullptr);
    // Asked from another thread: the recording thread may be the holder.
    auto lock_is_free = [state] {
        bool free = false;
        // The helper thread is joined before the result is returned, so writing to the local flag
        // by reference is sound. A lock it obtains is released at once.
        std::thread([&] {
            if (state->mutex.try_lock()) {
                free = true;
                state->mutex.unlock();
            }
        }).join();
        return free;
    };
    std::vector<std::string> seen;
    // The sink runs while a record is being made, which lets it sample the lock in the middle of
    // the operation.
    backend.set_sink([&](const std::string& line) {
        const bool apply = line.find(R"("op":"set_zoom")") != std::string::npos;
        const bool event = line.find("pb-app-zoom-changed") != std::string::npos;
        if (apply || event)
            seen.push_back(std::string(apply ? "apply" : "event") + (lock_is_free() ? " free" : " held"));
    });
    app.menu_event("zoom_in");
    // The lock stays held while the window is zoomed, and is free again when the pages are
    // notified.
    EXPECT_EQ(seen, (std::vector<std::string>{"apply held", "event free"}));
    seen.clear();
    EXPECT_EQ(*bridge::set_app_zoom(handle(), 1.5), "1.5");
    {
        std::lock_guard lock(state->mutex);
        // Folding happens only while the flag is false, and the set command above has set it, so
        // it is reset by hand under the state's lock.
        state->unified = false;
    }
    // 1.5 * 1.25 = 1.875, which shows that commands do not snap to the rungs of the ladder.
    EXPECT_EQ(*bridge::unify_app_zoom(handle(), 1.25), "1.875");
    // One entry from each command; neither of them sends an event.
    EXPECT_EQ(seen, (std::vector<std::string>{"apply held", "apply held"}));
    // The sink refers to locals of this test, while the backend belongs to the fixture and
    // outlives them, so it must be detached here.
    backend.set_sink({});
}

TEST_F(ZoomTest, WithoutZoomStateTheCommandsAnswerNull) {
    // Built without setup, so nothing registers ZoomState.
    auto app = backend.build({}, config::generate_app_context().app);
    ASSERT_TRUE(app.ok());
    const shell::AppHandle h = (*app)->handle();
    shell::WindowOptions o;
    o.label = "main";
    // A main window is present, so the null answers can only come from the missing state.
    ASSERT_TRUE(h.create_window(o).ok());
    EXPECT_EQ(*bridge::get_app_zoom(h), "null");
    EXPECT_EQ(*bridge::set_app_zoom(h, 1.5), "null");
    EXPECT_EQ(*bridge::unify_app_zoom(h, 1.5), "null");
    // Called directly, because an empty builder registers no menu hook to pass the event on.
    handle_app_menu_event(h, "zoom_in");
    EXPECT_FALSE(fs::exists(data_dir / "zoom"));
}

TEST_F(ZoomTest, WithoutAMainWindowMenuItemsDoNothing) {
    auto& app = start();
    // The state stays registered here and only the window is gone, the reverse of the previous
    // test.
    ASSERT_TRUE(handle().window("main")->destroy().ok());
    backend.clear_records();
    for (const char* id : {"zoom_in", "zoom_out", "zoom_reset", "reload"}) app.menu_event(id);
    EXPECT_TRUE(backend.records().empty());
    // Without a window to apply the zoom to, nothing is saved either.
    EXPECT_FALSE(fs::exists(data_dir / "zoom"));
    EXPECT_EQ(*bridge::set_app_zoom(handle(), 1.5), "null");
    EXPECT_EQ(*bridge::unify_app_zoom(handle(), 1.5), "null");
    EXPECT_FALSE(fs::exists(data_dir / "zoom"));
}

TEST_F(ZoomTest, ReloadAndSummaryItems) {
    auto& app = start();
    testing::calls().clear();
    backend.clear_records();
    app.menu_event("reload");
    app.menu_event("mac_notch_summary");
    app.menu_event("tray_show");  // a tray id: nothing here
    // The menu item reloads by running a script in the page. It does not use the window's own
    // reload, which serves ended web content.
    EXPECT_EQ(backend.records(),
              (std::vector<std::string>{R"x({"eval":"location.reload()","webview":"main"})x"}));
    EXPECT_EQ(testing::calls(), (std::vector<std::string>{"native:show_summary"}));
}

TEST_F(ZoomTest, ZoomCommands) {
    auto& app = start();
    (void)app;
    auto zoom = [&] { return *bridge::get_app_zoom(handle()); };
    // Values outside 0.4 to 3.0 are refused rather than clamped, and nothing is written for them.
    EXPECT_EQ(*bridge::set_app_zoom(handle(), 0.39), "null");
    EXPECT_EQ(*bridge::set_app_zoom(handle(), 3.01), "null");
    EXPECT_EQ(*bridge::set_app_zoom(handle(), std::nan("")), "null");
    EXPECT_FALSE(fs::exists(data_dir / "zoom"));
    EXPECT_EQ(*bridge::set_app_zoom(handle(), 0.4), "0.4");
    EXPECT_EQ(*bridge::set_app_zoom(handle(), 3.0), "3.0");
    // Setting a zoom by command also marks it as unified, although the app started without a file.
    EXPECT_EQ(zoom_file(), R"({"unified":true,"version":2,"zoom":3.0})");

    // Folding the page's zoom in happens once.
    auto state = handle().try_state<ZoomState>();
    {
        std::lock_guard lock(state->mutex);
        state->zoom = 1.2;
        state->unified = false;
    }
    // The product 1.2 * 0.49 = 0.588 would be an acceptable zoom, so it is the argument itself
    // that is refused. The flag stays false, which leaves a later call free to fold.
    EXPECT_EQ(*bridge::unify_app_zoom(handle(), 0.49), "null");
    EXPECT_FALSE(state->unified);
    // 1.2 * 1.25 = 1.5; the save also records the flag as true.
    EXPECT_EQ(*bridge::unify_app_zoom(handle(), 1.25), "1.5");
    EXPECT_EQ(zoom_file(), R"({"unified":true,"version":2,"zoom":1.5})");
    // Already unified, so the argument is not multiplied in: the answer is the current 1.5, not
    // 3.0.
    EXPECT_EQ(*bridge::unify_app_zoom(handle(), 2.0), "1.5");
    EXPECT_EQ(zoom(), "1.5");
    {
        std::lock_guard lock(state->mutex);
        state->zoom = 2.0;
        state->unified = false;
    }
    // 2.0 * 2.0 = 4.0 exceeds the upper limit. The folded product is clamped to it, whereas an
    // explicit set beyond it is refused.
    EXPECT_EQ(*bridge::unify_app_zoom(handle(), 2.0), "3.0") << "clamped";
    backend.clear_records();
    EXPECT_EQ(*bridge::set_app_zoom(handle(), 1.25), "1.25");
    EXPECT_TRUE(records_starting(R"({"event")").empty()) << "commands emit no event";
}

TEST_F(ZoomTest, ViewMenuAssembly) {
    const std::string items =
        "  reload 새로고침 [CmdOrCtrl+R]\n"
        "  zoom_in 확대 [CmdOrCtrl+Plus]\n"
        "  zoom_in_alt 확대 (=) [CmdOrCtrl+=]\n"
        "  zoom_out 축소 [CmdOrCtrl+-]\n"
        "  zoom_reset 실제 크기 [CmdOrCtrl+0]\n";
    // The separator is part of this text because it is added together with the summary item.
    const std::string summary = "  ---\n  mac_notch_summary 오늘 할 일 요약 [CmdOrCtrl+Alt+T]\n";
    struct Row {
        std::vector<std::string> titles;
        std::string menu;
    };
    // An existing submenu titled exactly "View" or "보기" is extended after a separator, even when
    // it was empty. "Views" does not match, so a new "View" is appended at the end, without a
    // leading separator.
    const Row rows[] = {
        {{"Plumeboard", "View", "Window"},
         "Plumeboard\n  quit Quit Plumeboard [CmdOrCtrl+Q]\nView\n  fullscreen Enter Full Screen "
         "[Ctrl+Cmd+F]\n  ---\n" +
             items + summary +
             "Window\n  minimize Minimize [CmdOrCtrl+M]\n  close_window Close Window [CmdOrCtrl+W]\n"},
        {{"보기", "Help"}, "보기\n  ---\n" + items + summary + "Help\n"},
        {{"Views", "Help"}, "Views\nHelp\nView\n" + items + summary},
        {{}, "View\n" + items + summary},
    };
    for (const auto& r : rows) {
        shell::headless::HeadlessBackend b(queue);
        b.set_default_menu_titles(r.titles);
        auto app = b.build({}, config::generate_app_context().app);
        ASSERT_TRUE(app.ok());
        auto menu = add_view_menu_items((*app)->handle());
        ASSERT_TRUE(menu.ok()) << menu.error();
        EXPECT_EQ(shell::headless::describe_menu(**menu), r.menu);
        auto& headless = static_cast<shell::headless::HeadlessApp&>(**app);
        // Compares pointers: the menu returned must be the very one installed in the app.
        EXPECT_EQ(headless.app_menu(), *menu) << "installed";
    }
}

TEST_F(ZoomTest, ViewMenuFailuresAreReturned) {
    // Each name stands for one operation used in extending an existing View menu; if any of them
    // fails, the caller must get the error.
    for (const char* op :
         {"menu.default", "menu.item.zoom_in", "menu.item.reload", "menu.item.mac_notch_summary",
          "menu.items", "menu.separator", "menu.append", "menu.set_app_menu"}) {
        shell::headless::HeadlessBackend b(queue);
        b.fail(op);
        auto app = b.build({}, config::generate_app_context().app);
        ASSERT_TRUE(app.ok());
        EXPECT_FALSE(add_view_menu_items((*app)->handle()).ok()) << op;
    }
    // Without a View submenu the new one must be built.
    shell::headless::HeadlessBackend b(queue);
    // With only "Help" present the code has to create a submenu, which brings the operation failed
    // below into play.
    b.set_default_menu_titles(std::vector<std::string>{"Help"});
    b.fail("menu.submenu");
    auto app = b.build({}, config::generate_app_context().app);
    ASSERT_TRUE(app.ok());
    EXPECT_FALSE(add_view_menu_items((*app)->handle()).ok());
}

TEST_F(ZoomTest, UnreadableSubmenuTitlesArePassedOver) {
    shell::headless::HeadlessBackend b(queue);
    b.set_default_menu_titles(std::vector<std::string>{"View"});
    // Set before the items are added, so the search for an existing "View" cannot read its title.
    b.fail("menu.title");
    auto app = b.build({}, config::generate_app_context().app);
    ASSERT_TRUE(app.ok());
    auto menu = add_view_menu_items((*app)->handle());
    ASSERT_TRUE(menu.ok());
    // No title can be read, so a new "View" is appended and cannot be found
    // again: the summary item is left out.
    auto entries = (*menu)->items();
    ASSERT_TRUE(entries.ok());
    // The untouched first "View" and the newly appended one.
    ASSERT_EQ(entries->size(), 2u);
    // The expected text contains both titles, so reading them is restored before the menu is
    // described.
    b.heal("menu.title");
    // The first "View" has gained nothing. The second holds the five items but neither the
    // separator nor the summary.
    EXPECT_EQ(shell::headless::describe_menu(**menu),
              "View\n  fullscreen Enter Full Screen [Ctrl+Cmd+F]\nView\n" +
                  std::string("  reload 새로고침 [CmdOrCtrl+R]\n"
                              "  zoom_in 확대 [CmdOrCtrl+Plus]\n"
                              "  zoom_in_alt 확대 (=) [CmdOrCtrl+=]\n"
                              "  zoom_out 축소 [CmdOrCtrl+-]\n"
                              "  zoom_reset 실제 크기 [CmdOrCtrl+0]\n"));
}

}  // namespace
}  // namespace pb
