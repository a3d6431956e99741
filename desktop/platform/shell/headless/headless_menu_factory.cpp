// The headless menu factory: menus made of recorded nodes whose every step can
// be made to fail, and the default application menu.

#include "platform/shell/headless/headless_menu_factory.hpp"

#include "platform/shell/headless/headless_backend.hpp"

namespace pb::shell::headless {

FailCheck HeadlessMenuFactory::fail_check() {
    return [this](const std::string& op) { return m_backend.check(op); };
}

Result<std::shared_ptr<Menu>> HeadlessMenuFactory::default_menu() {
    PB_TRY(fail_check()("menu.default"));
    auto menu = std::make_shared<HeadlessMenu>(fail_check());
    auto add_sub = [&](const std::string& title, std::vector<MenuNodeData> entries) {
        auto sub = std::make_shared<HeadlessMenuNode>(
            MenuNodeData{MenuEntryKind::Submenu, "", title, true, {}, false}, fail_check());
        for (auto& e : entries)
            (void)sub->append(std::make_shared<HeadlessMenuNode>(std::move(e), fail_check()));
        (void)menu->append(sub);
    };
    for (const auto& title : default_titles()) {
        if (title == "View")
            add_sub(title,
                    {{MenuEntryKind::Item, "fullscreen", "Enter Full Screen", true, "Ctrl+Cmd+F", false}});
        else if (title == "Edit")
            add_sub(title, {{MenuEntryKind::Item, "undo", "Undo", true, "CmdOrCtrl+Z", false},
                            {MenuEntryKind::Item, "redo", "Redo", true, "CmdOrCtrl+Shift+Z", false}});
        else if (title == "Window")
            add_sub(title, {{MenuEntryKind::Item, "minimize", "Minimize", true, "CmdOrCtrl+M", false}});
        else if (title == m_product)
            add_sub(title, {{MenuEntryKind::Item, "quit", "Quit " + m_product, true, "CmdOrCtrl+Q", false}});
        else
            add_sub(title, {});
    }
    return std::shared_ptr<Menu>(menu);
}

Result<std::shared_ptr<Menu>> HeadlessMenuFactory::menu() {
    PB_TRY(fail_check()("menu.menu"));
    return std::shared_ptr<Menu>(std::make_shared<HeadlessMenu>(fail_check()));
}

Result<std::shared_ptr<MenuEntry>> HeadlessMenuFactory::item(const MenuItemSpec& desc) {
    PB_TRY(fail_check()("menu.item"));
    PB_TRY(fail_check()("menu.item." + desc.id));
    return std::shared_ptr<MenuEntry>(std::make_shared<HeadlessMenuNode>(
        MenuNodeData{MenuEntryKind::Item, desc.id, desc.text, desc.enabled, desc.accelerator, false},
        fail_check()));
}

Result<std::shared_ptr<CheckMenuItem>> HeadlessMenuFactory::check_item(const MenuItemSpec& desc,
                                                                       bool checked) {
    PB_TRY(fail_check()("menu.check_item"));
    PB_TRY(fail_check()("menu.check_item." + desc.id));
    return std::shared_ptr<CheckMenuItem>(std::make_shared<HeadlessMenuNode>(
        MenuNodeData{MenuEntryKind::Check, desc.id, desc.text, desc.enabled, desc.accelerator, checked},
        fail_check()));
}

Result<std::shared_ptr<MenuEntry>> HeadlessMenuFactory::separator() {
    PB_TRY(fail_check()("menu.separator"));
    return std::shared_ptr<MenuEntry>(std::make_shared<HeadlessMenuNode>(
        MenuNodeData{MenuEntryKind::Separator, "", "", true, {}, false}, fail_check()));
}

Result<std::shared_ptr<Submenu>> HeadlessMenuFactory::submenu(const std::string& title, EntryState state) {
    PB_TRY(fail_check()("menu.submenu"));
    return std::shared_ptr<Submenu>(std::make_shared<HeadlessMenuNode>(
        MenuNodeData{MenuEntryKind::Submenu, "", title, state == EntryState::Enabled, {}, false},
        fail_check()));
}

Status HeadlessMenuFactory::set_app_menu(std::shared_ptr<Menu> menu) {
    PB_TRY(fail_check()("menu.set_app_menu"));
    std::lock_guard lock(m_mutex);
    m_app_menu = std::move(menu);
    return {};
}

std::shared_ptr<Menu> HeadlessMenuFactory::app_menu() const {
    std::lock_guard lock(m_mutex);
    return m_app_menu;
}

std::vector<std::string> HeadlessMenuFactory::default_titles() const {
    if (auto titles = m_backend.default_menu_titles()) return *titles;
    return {m_product, "File", "Edit", "View", "Window", "Help"};
}

}  // namespace pb::shell::headless
