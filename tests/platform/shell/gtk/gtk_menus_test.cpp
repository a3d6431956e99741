/*
 * Checks the accelerator translation, the menu model on its own, and the two ways the model is
 * shown: as a menu bar with actions on the GtkApplication, and as a tree of GTK widgets for the
 * tray. The factory makes the entries, which are appended to menus; set_app_menu() then publishes
 * a menu as the bar, while GtkMenuView::build() turns one into widgets. A choice travels from an
 * action or widget to a callback as the entry's id, and check marks travel both ways between model
 * and view. A mark set from another thread reaches the view once the GTK loop runs, so tests pump
 * it before they look.
 */
#include "platform/shell/gtk/gtk_menus.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/shell/gtk/gtk_test_support.hpp"

namespace {

using namespace pb::shell;
using namespace pb::shell::gtk;
using pb::testing::describe_gtk_menu;
using pb::testing::describe_model;
using pb::testing::GtkTest;
using pb::testing::run_gtk_until;
using pb::testing::run_pending_gtk;

// The part after the last separating plus is the key, and the parts before it are modifiers. In
// "CmdOrCtrl++" the second plus is therefore the key itself and gives "<Primary>plus". Modifier
// names match in either case, repeated modifiers collapse into one, and letters come out in lower
// case. CmdOrCtrl becomes Primary, while plain Ctrl and Cmd stay apart as Control and Super.
TEST(GtkAccelerator, TranslatesTheFrameworksSyntax) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"CmdOrCtrl+Plus", "<Primary>plus"},
        {"CmdOrCtrl+=", "<Primary>equal"},
        {"CmdOrCtrl+-", "<Primary>minus"},
        {"CmdOrCtrl+0", "<Primary>0"},
        {"CmdOrCtrl+R", "<Primary>r"},
        {"CmdOrCtrl+Alt+T", "<Primary><Alt>t"},
        {"CmdOrCtrl+Shift+Z", "<Primary><Shift>z"},
        {"Ctrl+Cmd+F", "<Control><Super>f"},
        {"commandorcontrol+q", "<Primary>q"},
        {"CmdOrCtrl++", "<Primary>plus"},
        {"Shift+Shift+F24", "<Shift>F24"},
        {"F11", "F11"},
        {"Option+Escape", "<Alt>Escape"},
        {"Alt+PageDown", "<Alt>Page_Down"},
        {"CmdOrCtrl+,", "<Primary>comma"},
    };
    for (const auto& row : rows) {
        auto got = gtk_accelerator(row.in);
        ASSERT_TRUE(got.ok()) << row.in << ": " << got.error();
        EXPECT_EQ(*got, row.out) << row.in;
    }
}

// The refusals cover empty text, a missing key, an unknown modifier or key, modifiers without a
// key, an empty part before the key, a non-ASCII key, and function keys just outside the range:
// F24 is accepted above, F0 and F25 are not. The message quotes the whole input, not just the part
// that failed.
TEST(GtkAccelerator, RefusesWhatGtkCannotExpress) {
    for (const char* bad : {"", "CmdOrCtrl+", "Hyper+A", "CmdOrCtrl+Nope", "F25", "F0", "CmdOrCtrl++A",
                            "CmdOrCtrl+Alt", "+A", "Ctrl+ä"}) {
        auto got = gtk_accelerator(bad);
        ASSERT_FALSE(got.ok()) << bad << " gave " << *got;
        EXPECT_EQ(got.error(), "unsupported accelerator `" + std::string(bad) + "`");
    }
}

// The menu model alone, read back through the framework's interface.
std::string outline(const MenuList& list, int depth = 0) {
    std::string out;
    auto items = list.items();
    // The error becomes part of the returned text, so a failing list shows up in the comparison
    // instead of passing as an empty menu.
    if (!items.ok()) return "error: " + items.error();
    for (const auto& e : *items) {
        // Two spaces for each level: an entry directly in the menu has none, and an item inside a
        // submenu has two.
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        switch (e->kind()) {
            case MenuEntryKind::Separator:
                out += "---\n";
                break;
            case MenuEntryKind::Submenu:
                // A submenu is a MenuList as well, so the same function prints its entries one
                // level deeper. An empty submenu adds nothing but its title, as File and Help do
                // in the default menu.
                out += *e->text() + "\n" + outline(dynamic_cast<const Submenu&>(*e), depth + 1);
                break;
            case MenuEntryKind::Check:
                out += std::string(*std::dynamic_pointer_cast<CheckMenuItem>(e)->is_checked() ? "[x] "
                                                                                              : "[ ] ") +
                       e->id() + " " + *e->text() + "\n";
                break;
            case MenuEntryKind::Item:
                out += e->id() + " " + *e->text() + "\n";
                break;
        }
    }
    return out;
}

// The headless titles, holding the framework's own items of a desktop menu.
TEST(GtkMenuModel, TheDefaultMenuHasTheHeadlessTitlesAndTheFrameworksItems) {
    // The model needs no GtkApplication and no callback. Those matter once a menu is published, so
    // this works without a display fixture.
    GtkMenuFactory menus(nullptr, "Plumeboard", {});
    auto menu = menus.default_menu();
    ASSERT_TRUE(menu.ok());
    EXPECT_EQ(
        outline(**menu),
        "Plumeboard\n  quit Quit Plumeboard\nFile\nEdit\n  undo Undo\n  redo Redo\n  cut Cut\n"
        "  copy Copy\n  paste Paste\n  select_all Select All\nView\n"
        "  fullscreen Enter Full Screen\nWindow\n  minimize Minimize\n  close_window Close Window\nHelp\n");
}

TEST(GtkMenuModel, EntriesKeepWhatTheyWereGivenAndBadAcceleratorsFail) {
    GtkMenuFactory menus(nullptr, "Plumeboard", {});
    auto check = menus.check_item({"tray_widget", "바탕화면 달력 위젯", true, std::nullopt}, true);
    ASSERT_TRUE(check.ok());
    EXPECT_EQ((*check)->kind(), MenuEntryKind::Check);
    EXPECT_TRUE(*(*check)->is_checked());
    // With no view attached, the mark changes in the model alone.
    ASSERT_TRUE((*check)->set_checked(false).ok());
    EXPECT_FALSE(*(*check)->is_checked());

    // An accelerator is translated when the item is made, so a bad one fails here and not later
    // when the menu is installed. Check items follow the same rule.
    auto bad = menus.item({"zoom", "확대", true, "CmdOrCtrl+Nope"});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "unsupported accelerator `CmdOrCtrl+Nope`");
    EXPECT_FALSE(menus.check_item({"c", "c", true, "Hyper+C"}, false).ok());

    auto sep = menus.separator();
    ASSERT_TRUE(sep.ok());
    EXPECT_EQ((*sep)->kind(), MenuEntryKind::Separator);
    auto root = menus.menu();
    ASSERT_TRUE(root.ok());
    // Null entries and null menus are reported as errors instead of being dereferenced or ignored.
    EXPECT_FALSE((*root)->append(nullptr).ok());
    EXPECT_FALSE(menus.set_app_menu(nullptr).ok());
}

// GApplication lets a process register one application on the bus, so the
// tests share one, registered once, each factory installing its own menu.
GtkApplication* shared_app() {
    // A function-local static, so the registration happens once on first use. The application is
    // never released and lives as long as the test process.
    static GtkApplication* app = [] {
        GtkApplication* a = gtk_application_new("org.plumeboard.menutest", G_APPLICATION_NON_UNIQUE);
        GError* error = nullptr;
        // A failed registration is recorded as a test failure, but the application is still
        // returned, so the fixture's null check does not catch this case.
        if (!g_application_register(G_APPLICATION(a), nullptr, &error)) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
        }
        return a;
    }();
    return app;
}

// The app menu of the program: a submenu with items, a check item, a
// separator, a disabled item and a nested submenu.
struct AppMenuFixture : GtkTest {
    void SetUp() override {
        GtkTest::SetUp();
        app = shared_app();
        ASSERT_NE(app, nullptr);
        // The callback writes into the fixture's vector through this, so the factory must not
        // outlive the fixture. TearDown drops it explicitly.
        menus = std::make_unique<GtkMenuFactory>(app, "Plumeboard",
                                                 [this](const std::string& id) { chosen.push_back(id); });
    }
    void TearDown() override {
        menus.reset();
        GtkTest::TearDown();
    }

    // Builds one View submenu that holds every kind of entry. The factory results are unwrapped
    // directly because these inputs are known to be valid, while the appends are checked.
    std::shared_ptr<Menu> build() {
        auto menu = *menus->menu();
        auto view = *menus->submenu("보기", EntryState::Enabled);
        EXPECT_TRUE(view->append(*menus->item({"zoom_in", "확대", true, "CmdOrCtrl+Plus"})).ok());
        EXPECT_TRUE(view->append(*menus->item({"zoom_out", "축소", true, "CmdOrCtrl+-"})).ok());
        EXPECT_TRUE(view->append(*menus->separator()).ok());
        // Both the disabled state and the underscore matter: later tests expect the action not to
        // run and the underscore to survive as text.
        EXPECT_TRUE(view->append(*menus->item({"reload", "새로_고침", false, "CmdOrCtrl+R"})).ok());
        // Kept in the fixture so that tests can change and read the mark from the model's side
        // after the menu is installed.
        widget = *menus->check_item({"widget", "위젯", true, std::nullopt}, true);
        EXPECT_TRUE(view->append(widget).ok());
        // The submenu is disabled while the item inside it is enabled, to show how the state is
        // passed down.
        auto more = *menus->submenu("더 보기", EntryState::Disabled);
        EXPECT_TRUE(more->append(*menus->item({"deep", "깊이", true, std::nullopt})).ok());
        EXPECT_TRUE(view->append(more).ok());
        EXPECT_TRUE(menu->append(view).ok());
        return menu;
    }

    GtkApplication* app = nullptr;
    std::unique_ptr<GtkMenuFactory> menus;
    std::vector<std::string> chosen;
    std::shared_ptr<CheckMenuItem> widget;
};

TEST_F(AppMenuFixture, TheMenuBarCarriesItemsSectionsStatesAndAccelerators) {
    auto menu = build();
    ASSERT_TRUE(menus->set_app_menu(menu).ok());
    // The factory knows its menu as soon as the call returns. The bar's model is looked at after
    // the pending GTK work has run.
    EXPECT_EQ(menus->app_menu(), menu);
    run_pending_gtk();
    ASSERT_NE(menus->menu_bar_model(), nullptr);
    EXPECT_EQ(gtk_application_get_menubar(app), menus->menu_bar_model());

    // An id without an action turns into "none", which makes the comparison below fail with
    // readable text instead of dereferencing an empty optional.
    auto action = [&](const char* id) { return menus->action_name(id).value_or("none"); };
    // Labels are read with mnemonics, so a literal underscore is doubled.
    EXPECT_EQ(describe_model(menus->menu_bar_model(), G_ACTION_GROUP(app)),
              "[section]\n"
              "  보기\n"
              "    [section]\n"
              "      확대 -> " +
                  action("zoom_in") + "\n" + "      축소 -> " + action("zoom_out") + "\n" +
                  "    [section]\n"
                  "      새로__고침 -> " +
                  action("reload") + " (disabled)\n" + "      위젯 -> " + action("widget") + " [x]\n" +
                  "      더 보기\n"
                  "        [section]\n"
                  "          깊이 -> " +
                  action("deep") + " (disabled)\n");

    // In the expected text above, the separator shows as the border between two sections, since a
    // GMenuModel has no separator entry. The item "deep" is disabled although it was made enabled:
    // a submenu in a GMenuModel has no enabled state, so the disabled state is carried by the
    // actions inside it.
    const struct {
        const char* id;
        const char* accel;
    } accels[] = {{"zoom_in", "<Primary>plus"}, {"zoom_out", "<Primary>minus"}, {"reload", "<Primary>r"}};
    for (const auto& row : accels) {
        gchar** got = gtk_application_get_accels_for_action(app, action(row.id).c_str());
        ASSERT_NE(got, nullptr);
        ASSERT_NE(got[0], nullptr) << row.id;
        EXPECT_STREQ(got[0], row.accel);
        // The array ends with a null, so a null in second place means the action has exactly one
        // accelerator.
        EXPECT_EQ(got[1], nullptr);
        g_strfreev(got);
    }
}

TEST_F(AppMenuFixture, ChoosingItemsReportsTheirIdsAndCheckMarksFollowBothWays) {
    ASSERT_TRUE(menus->set_app_menu(build()).ok());
    run_pending_gtk();
    // Action names carry the four-character "app." prefix that menus and accelerators use. The
    // application's own action group knows its actions without it, so it is cut off here.
    auto name = [&](const char* id) { return menus->action_name(id)->substr(4); };
    auto state = [&](const char* id) {
        // The state comes back as a reference owned by the caller. The value is read before that
        // reference is released.
        GVariant* s = g_action_group_get_action_state(G_ACTION_GROUP(app), name(id).c_str());
        const bool on = g_variant_get_boolean(s);
        g_variant_unref(s);
        return on;
    };

    g_action_group_activate_action(G_ACTION_GROUP(app), name("zoom_in").c_str(), nullptr);
    // A disabled action does not run.
    g_action_group_activate_action(G_ACTION_GROUP(app), name("reload").c_str(), nullptr);
    // Activating a check item both reports its id and flips it. It was built as checked, so the
    // action's state and the model must both read false afterwards.
    g_action_group_activate_action(G_ACTION_GROUP(app), name("widget").c_str(), nullptr);
    EXPECT_EQ(chosen, (std::vector<std::string>{"zoom_in", "widget"}));
    EXPECT_FALSE(state("widget"));
    EXPECT_FALSE(*widget->is_checked());

    // Set on the model from another thread: the action follows once the GTK
    // thread runs, and nothing counts as chosen.
    std::thread([&] { ASSERT_TRUE(widget->set_checked(true).ok()); }).join();
    ASSERT_TRUE(run_gtk_until("the mark to follow", [&] { return state("widget"); }));
    EXPECT_EQ(chosen.size(), 2u);
}

// The framework's own items act through their own handler, never as the
// program's menu events; the program's items next to them stay the program's.
TEST_F(AppMenuFixture, TheDefaultMenusOwnItemsGoToTheFrameworkNotToTheProgram) {
    std::vector<std::string> framework;
    // Replaces the factory from SetUp with one that has a second callback for the framework's own
    // items. The first one has not installed a menu, so nothing of it remains on the shared
    // application.
    menus = std::make_unique<GtkMenuFactory>(
        app, "Plumeboard", [this](const std::string& id) { chosen.push_back(id); },
        [&](const std::string& id) { framework.push_back(id); });
    auto menu = *menus->default_menu();
    auto top = *menu->items();
    // The titles run Plumeboard, File, Edit, View, so index 3 is View. Should that order change,
    // the cast still succeeds for another submenu and the item is simply added there.
    auto view = std::dynamic_pointer_cast<Submenu>(top[3]);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->append(*menus->item({"zoom_in", "확대", true, "CmdOrCtrl+Plus"})).ok());
    ASSERT_TRUE(menus->set_app_menu(menu).ok());
    run_pending_gtk();
    // Listed in the order in which they are activated, because the ids received by the framework's
    // callback are compared as a sequence.
    const char* own[] = {"quit",  "undo",       "redo",       "cut",      "copy",
                         "paste", "select_all", "fullscreen", "minimize", "close_window"};
    for (const char* id : own) {
        auto name = menus->action_name(id);
        ASSERT_TRUE(name) << id;
        g_action_group_activate_action(G_ACTION_GROUP(app), name->substr(4).c_str(), nullptr);
    }
    // The program's item sits in the same submenu as the framework's fullscreen item, so the
    // callback must be picked by entry and not by menu.
    g_action_group_activate_action(G_ACTION_GROUP(app), menus->action_name("zoom_in")->substr(4).c_str(),
                                   nullptr);
    EXPECT_EQ(framework, std::vector<std::string>(std::begin(own), std::end(own)));
    EXPECT_EQ(chosen, std::vector<std::string>{"zoom_in"});
    // The keys a desktop user expects.
    const struct {
        const char* id;
        const char* accel;
    } accels[] = {{"quit", "<Primary>q"},       {"minimize", "<Primary>m"}, {"close_window", "<Primary>w"},
                  {"copy", "<Primary>c"},       {"paste", "<Primary>v"},    {"cut", "<Primary>x"},
                  {"select_all", "<Primary>a"}, {"undo", "<Primary>z"},     {"redo", "<Primary><Shift>z"}};
    for (const auto& row : accels) {
        gchar** got = gtk_application_get_accels_for_action(app, menus->action_name(row.id)->c_str());
        ASSERT_NE(got, nullptr);
        ASSERT_NE(got[0], nullptr) << row.id;
        EXPECT_STREQ(got[0], row.accel) << row.id;
        g_strfreev(got);
    }
}

TEST_F(AppMenuFixture, ReplacingTheMenuDropsTheOldActionsAndAccelerators) {
    ASSERT_TRUE(menus->set_app_menu(build()).ok());
    run_pending_gtk();
    // Saved before the menu is replaced, because afterwards the factory no longer maps this id to
    // a name.
    const std::string old_zoom = *menus->action_name("zoom_in");

    auto next = *menus->menu();
    auto file = *menus->submenu("File", EntryState::Enabled);
    ASSERT_TRUE(file->append(*menus->item({"quit", "종료", true, "CmdOrCtrl+Q"})).ok());
    ASSERT_TRUE(next->append(file).ok());
    ASSERT_TRUE(menus->set_app_menu(next).ok());
    run_pending_gtk();

    // The actions live on the application, which outlasts a menu. Without this clean-up an old
    // shortcut would still trigger an entry that is no longer shown.
    EXPECT_FALSE(g_action_group_has_action(G_ACTION_GROUP(app), old_zoom.substr(4).c_str()));
    EXPECT_FALSE(menus->action_name("zoom_in").has_value());
    gchar** accels = gtk_application_get_accels_for_action(app, old_zoom.c_str());
    // For an unknown action GTK returns an empty array, not null, so the first element can be read
    // and the array still has to be freed.
    EXPECT_EQ(accels[0], nullptr);
    g_strfreev(accels);
    EXPECT_EQ(describe_model(menus->menu_bar_model()),
              "[section]\n  File\n    [section]\n      종료 -> " + *menus->action_name("quit") + "\n");
    // The old check item no longer reaches anything, and that is harmless.
    EXPECT_TRUE(widget->set_checked(false).ok());
    run_pending_gtk();
}

// The tray's menu, as the program builds it.
struct TrayMenuFixture : GtkTest {
    void SetUp() override {
        GtkTest::SetUp();
        menu = *menus.menu();
        for (const auto& [id, text] :
             std::vector<std::pair<std::string, std::string>>{{"tray_show", "Plumeboard 열기"},
                                                              {"tray_quick", "새 노트"},
                                                              {"tray_notch", "오늘 할 일 요약"}})
            ASSERT_TRUE(menu->append(*menus.item({id, text, true, std::nullopt})).ok());
        // Starts unchecked, unlike the check item in the menu bar fixture, so the first click must
        // turn it on.
        widget = *menus.check_item({"tray_widget", "바탕화면 달력 위젯", true, std::nullopt}, false);
        ASSERT_TRUE(menu->append(widget).ok());
        ASSERT_TRUE(menu->append(*menus.item({"tray_test", "알림 시험", true, std::nullopt})).ok());
        ASSERT_TRUE(menu->append(*menus.separator()).ok());
        ASSERT_TRUE(menu->append(*menus.item({"tray_quit", "종료", true, std::nullopt})).ok());
    }

    // Looks through the direct children of one menu and does not descend into submenus. The result
    // is null if no child carries the id.
    GtkWidget* find(GtkWidget* shell, const std::string& id) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
        GtkWidget* found = nullptr;
        for (GList* l = children; l && !found; l = l->next) {
            // The view stores the entry's id on its widget under this key. Children without one
            // give null and are passed over.
            const char* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(l->data), "pb-id"));
            if (item_id && id == item_id) found = GTK_WIDGET(l->data);
        }
        g_list_free(children);
        return found;
    }

    // Declared first and therefore destroyed last, after the menu and the check item made from it.
    // The tray needs no GtkApplication, so the factory gets none.
    GtkMenuFactory menus{nullptr, "Plumeboard", {}};
    std::shared_ptr<Menu> menu;
    std::shared_ptr<CheckMenuItem> widget;
    std::vector<std::string> chosen;
};

TEST_F(TrayMenuFixture, TheGtkMenuMatchesTheModel) {
    auto view = GtkMenuView::build(*menu, [](const std::string&) {});
    ASSERT_TRUE(view.ok());
    EXPECT_TRUE(GTK_IS_MENU((*view)->widget()));
    EXPECT_EQ(describe_gtk_menu((*view)->widget()),
              "tray_show Plumeboard 열기\ntray_quick 새 노트\ntray_notch 오늘 할 일 요약\n"
              "[ ] tray_widget 바탕화면 달력 위젯\ntray_test 알림 시험\n---\ntray_quit 종료\n");
}

TEST_F(TrayMenuFixture, SubmenusDisabledItemsAndAcceleratorsShowInTheGtkMenu) {
    auto root = *menus.menu();
    // In a GtkMenu the submenu's own item is made insensitive, so the mark appears on that line
    // alone and the item inside stays unmarked. This differs from the menu bar, where the inner
    // actions are disabled.
    auto sub = *menus.submenu("보기", EntryState::Disabled);
    ASSERT_TRUE(sub->append(*menus.item({"reload", "새로_고침", true, "CmdOrCtrl+R"})).ok());
    ASSERT_TRUE(root->append(sub).ok());
    ASSERT_TRUE(root->append(*menus.item({"off", "꺼짐", false, std::nullopt})).ok());
    // An empty callback is accepted, for a view whose choices nobody listens to.
    auto view = GtkMenuView::build(*root, {});
    ASSERT_TRUE(view.ok());
    // Plain labels: an underscore stays one underscore.
    EXPECT_EQ(describe_gtk_menu((*view)->widget()),
              "(disabled) 보기\n  reload 새로_고침 [<Primary>r]\n(disabled) off 꺼짐\n");
}

TEST_F(TrayMenuFixture, ChoicesReportIdsAndTheCheckMarkFollowsTheModelWithoutAChoice) {
    auto view = GtkMenuView::build(*menu, [&](const std::string& id) { chosen.push_back(id); });
    ASSERT_TRUE(view.ok());
    GtkWidget* shell = (*view)->widget();

    gtk_menu_item_activate(GTK_MENU_ITEM(find(shell, "tray_show")));
    // Activating a check menu item toggles its mark as a click does, so this covers both the
    // reported id and the new state in the model.
    gtk_menu_item_activate(GTK_MENU_ITEM(find(shell, "tray_widget")));
    EXPECT_EQ(chosen, (std::vector<std::string>{"tray_show", "tray_widget"}));
    // GTK moved the mark on the click; the model follows it.
    EXPECT_TRUE(*widget->is_checked());

    // The model changes at once on the other thread, but the widget may be touched only on the GTK
    // thread, so the mark clears when the loop next runs.
    std::thread([&] { ASSERT_TRUE(widget->set_checked(false).ok()); }).join();
    GtkWidget* check = find(shell, "tray_widget");
    ASSERT_TRUE(run_gtk_until("the mark to clear",
                              [&] { return !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(check)); }));
    // Set on the GTK thread, it applies at once.
    ASSERT_TRUE(widget->set_checked(true).ok());
    // No loop has run since the call, so the mark was applied directly and not posted.
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(check)));
    // Setting a GtkCheckMenuItem from code emits the same activate signal as a click. The view has
    // to tell the two apart, so the count stays at the two real choices.
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(TrayMenuFixture, AViewDestroyedBeforeAPostedMarkArrivesIsLeftAlone) {
    auto view = GtkMenuView::build(*menu, {});
    ASSERT_TRUE(view.ok());
    // The thread has ended but the loop has not run, so the update for the view is still queued
    // when the view is destroyed.
    std::thread([&] { ASSERT_TRUE(widget->set_checked(true).ok()); }).join();
    // The arrow goes through the result to the owning pointer it holds, so this destroys the view
    // itself.
    view->reset();
    // The queued update now runs and must notice that its view is gone. The model keeps the mark
    // all the same.
    run_pending_gtk();
    EXPECT_TRUE(*widget->is_checked());
}

}  // namespace
