// The tray icon "main" with its seven-entry menu, and its two handlers.

#include "src/lib/tray.hpp"

#include "core/async.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/desktop_widget.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/notch_native.hpp"
#include "src/lib/placement.hpp"
#include "src/lib/tray_icon_png.hpp"

namespace pb {

Result<bool> build_tray(const shell::AppHandle& app) {
    shell::MenuFactory& menus = app.menus();
    PB_TRY_ASSIGN(auto show, menus.item({"tray_show", "Plumeboard 열기", true, std::nullopt}));
    PB_TRY_ASSIGN(auto quick, menus.item({"tray_quick", "새 노트", true, std::nullopt}));
    PB_TRY_ASSIGN(auto test, menus.item({"tray_test", "알림 시험", true, std::nullopt}));
    PB_TRY_ASSIGN(auto notch, menus.item({"tray_notch", "오늘 할 일 요약", true, std::nullopt}));

    // Read once: the same value seeds the check mark and becomes the answer, so the caller and the
    // menu start from the same switch.
    const bool enabled = load_widget_prefs(app).enabled;
    PB_TRY_ASSIGN(auto widget,
                  menus.check_item({"tray_widget", "바탕화면 달력 위젯", true, std::nullopt}, enabled));
    // Kept in managed state so that code outside this function can reach the check item after the
    // local handles are gone.
    auto check = std::make_shared<TrayWidgetCheck>();
    check->item = widget;
    app.manage(check);

    PB_TRY_ASSIGN(auto quit, menus.item({"tray_quit", "종료", true, std::nullopt}));
    PB_TRY_ASSIGN(auto separator, menus.separator());

    PB_TRY_ASSIGN(auto menu, menus.menu());
    // This list sets the order on screen, which differs from the order of creation: `test` is
    // built third but shown fifth, below the widget switch.
    for (const auto& entry : std::vector<std::shared_ptr<shell::MenuEntry>>{
             show, quick, notch, std::dynamic_pointer_cast<shell::MenuEntry>(widget), test, separator, quit})
        PB_TRY(menu->append(entry));

    PB_TRY_ASSIGN(auto image, app.core().decode_image({kTrayIconPng.begin(), kTrayIconPng.end()}));

    shell::TrayIconSpec desc;
    desc.id = "main";
    desc.icon = std::move(image);
    desc.icon_as_template = true;
    desc.menu = menu;
    // A left click must not open the menu, because handle_tray_icon_event uses it to restore the
    // window.
    desc.menu_on_left_click = false;
    desc.on_menu_event = [](shell::AppHandle& h, const std::string& id) { handle_tray_menu_event(h, id); };
    desc.on_icon_event = [](shell::AppHandle& h, const shell::TrayIconEvent& e) {
        handle_tray_icon_event(h, e);
    };
    // Added last, after all the steps that can return early, so a failed menu or image leaves no
    // icon behind.
    PB_TRY(app.core().add_tray_icon(std::move(desc)));
    return enabled;
}

// The ids are the strings given to the items in build_tray, and a renamed id must change in both
// places. An unknown id does nothing.
void handle_tray_menu_event(const shell::AppHandle& app, const std::string& id) {
    if (id == "tray_show") {
        restore_main_window(app);
    } else if (id == "tray_quick") {
        restore_main_window(app);
        // Not limited to the app origins: the page decides what a quick note is.
        if (auto main = app.window("main"))
            (void)main->eval("window.dispatchEvent(new Event('pb-quick-note'))");
    } else if (id == "tray_notch") {
        notch_native().show_summary();
    } else if (id == "tray_widget") {
        // The new value is the opposite of the stored preference, read afresh on each click, and
        // not of the item's check mark.
        set_desktop_widget_enabled(app, !load_widget_prefs(app).enabled);
    } else if (id == "tray_test") {
        // Handed to the shared runtime so that the menu handler returns without waiting for the
        // notification.
        async::Runtime::shared().spawn([] { bridge::send_test_notification(); });
    } else if (id == "tray_quit") {
        app.exit(0);
    }
}

void handle_tray_icon_event(const shell::AppHandle& app, const shell::TrayIconEvent& event) {
    // Press and release both arrive as clicks, so one click restores twice.
    if (event.kind == shell::TrayIconEventKind::Click && event.button == shell::MouseButton::Left)
        restore_main_window(app);
}

}  // namespace pb
