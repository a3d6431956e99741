/*
 * Keeps menu entries as plain data behind a lock and builds them through a factory, so text and
 * check marks are read back from the node itself. Each factory call first asks the backend's step
 * hook, then has node_impl or root_impl make the object; an error from either hook that can fail
 * ends the call and is passed on. The default menu comes from a table, built bottom up since a
 * node receives its children at construction.
 */
#include "platform/shell/menu_model.hpp"

#include <algorithm>

namespace pb::shell {

Result<std::string> MenuNode::text() const {
    // Only a submenu's title can be refused; other kinds always return their text. The hook runs
    // before the lock is taken, as in the other operations.
    if (m_data.kind == MenuEntryKind::Submenu) PB_TRY(check_impl(MenuOperation::ReadSubmenuTitle));
    std::lock_guard lock(m_mutex);
    return m_data.text;
}

Result<bool> MenuNode::is_checked() const {
    std::lock_guard lock(m_mutex);
    return m_data.checked;
}

Status MenuNode::set_checked(bool checked) {
    PB_TRY(check_impl(MenuOperation::SetChecked));
    {
        // The lock ends with this block because std::mutex is not recursive: a checked_impl that
        // reads the node back through data() or is_checked() would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        m_data.checked = checked;
    }
    checked_impl(checked);
    return {};
}

MenuNodeData MenuNode::data() const {
    std::lock_guard lock(m_mutex);
    return m_data;
}

// For an entry that is not a MenuNode, a failed text or mark read becomes "" or false, and it
// counts as enabled, without accelerator and not predefined.
MenuNodeData menu_node_data(const MenuEntry& entry) {
    if (auto* node = dynamic_cast<const MenuNode*>(&entry)) return node->data();
    MenuNodeData d{entry.kind(), entry.id(), entry.text().value_or(""), true, std::nullopt, false};
    if (auto* check = dynamic_cast<const CheckMenuItem*>(&entry))
        d.checked = check->is_checked().value_or(false);
    return d;
}

namespace {

struct DefaultMenuItem {
    std::string id;
    std::string text;
    std::string accelerator;  // the framework's form
};

struct DefaultSubmenu {
    std::string title;
    std::vector<DefaultMenuItem> items;
};

// The framework's default application menu: its submenus in order, each
// with the framework's own items.
std::vector<DefaultSubmenu> default_menu_table(const std::string& product) {
    return {
        {product, {{"quit", "Quit " + product, "CmdOrCtrl+Q"}}},
        {"File", {}},
        {"Edit",
         {{"undo", "Undo", "CmdOrCtrl+Z"},
          {"redo", "Redo", "CmdOrCtrl+Shift+Z"},
          {"cut", "Cut", "CmdOrCtrl+X"},
          {"copy", "Copy", "CmdOrCtrl+C"},
          {"paste", "Paste", "CmdOrCtrl+V"},
          {"select_all", "Select All", "CmdOrCtrl+A"}}},
        {"View", {{"fullscreen", "Enter Full Screen", "Ctrl+Cmd+F"}}},
        {"Window",
         {{"minimize", "Minimize", "CmdOrCtrl+M"}, {"close_window", "Close Window", "CmdOrCtrl+W"}}},
        {"Help", {}},
    };
}

}  // namespace

Result<std::shared_ptr<Menu>> MenuModelFactory::default_menu() {
    PB_TRY(step_impl(Step::DefaultMenu, ""));
    const std::vector<DefaultSubmenu> table = default_menu_table(m_product);
    std::vector<std::string> titles;
    // The backend's titles replace the table's list entirely, order included. With {"Edit",
    // "Tools"}, Edit gets its six items, Tools matches no row and becomes an empty submenu, and
    // the remaining rows are left out.
    if (auto own = default_titles_impl()) {
        titles = std::move(*own);
    } else {
        for (const auto& sub : table) titles.push_back(sub.title);
    }
    // The menu is made in one step: its entries are not steps of their own.
    MenuEntries top;
    for (const std::string& title : titles) {
        MenuEntries items;
        const auto sub =
            std::find_if(table.begin(), table.end(), [&](const auto& s) { return s.title == title; });
        if (sub != table.end()) {
            for (const auto& item : sub->items) {
                MenuNodeData d{MenuEntryKind::Item, item.id, item.text, true, item.accelerator, false};
                // Set apart from the braces, which stop at the check mark; nodes made through
                // entry() keep the default false.
                d.predefined = true;
                // One refused node abandons the whole menu, so a caller never gets a partial one.
                PB_TRY_ASSIGN(auto node, node_impl(std::move(d), {}));
                items.push_back(std::move(node));
            }
        }
        PB_TRY_ASSIGN(auto node, node_impl(MenuNodeData{MenuEntryKind::Submenu, "", title, true, {}, false},
                                           std::move(items)));
        top.push_back(std::move(node));
    }
    return std::shared_ptr<Menu>(root_impl(std::move(top)));
}

Result<std::shared_ptr<Menu>> MenuModelFactory::menu() {
    PB_TRY(step_impl(Step::Menu, ""));
    return std::shared_ptr<Menu>(root_impl({}));
}

// The step is asked while data still holds its id, before the move. Children start empty; a
// submenu is filled later through append().
Result<std::shared_ptr<MenuNode>> MenuModelFactory::entry(Step step, MenuNodeData data) {
    PB_TRY(step_impl(step, data.id));
    return node_impl(std::move(data), {});
}

Result<std::shared_ptr<MenuEntry>> MenuModelFactory::item(const MenuItemSpec& desc) {
    PB_TRY_ASSIGN(auto node, entry(Step::Item, {MenuEntryKind::Item, desc.id, desc.text, desc.enabled,
                                                desc.accelerator, false}));
    // The node's class also derives from CheckMenuItem and Submenu, so a dynamic cast to either
    // succeeds for every kind; kind() tells them apart.
    return std::shared_ptr<MenuEntry>(std::move(node));
}

Result<std::shared_ptr<CheckMenuItem>> MenuModelFactory::check_item(const MenuItemSpec& desc, bool checked) {
    PB_TRY_ASSIGN(auto node, entry(Step::CheckItem, {MenuEntryKind::Check, desc.id, desc.text, desc.enabled,
                                                     desc.accelerator, checked}));
    return std::shared_ptr<CheckMenuItem>(std::move(node));
}

Result<std::shared_ptr<MenuEntry>> MenuModelFactory::separator() {
    PB_TRY_ASSIGN(auto node, entry(Step::Separator, {MenuEntryKind::Separator, "", "", true, {}, false}));
    return std::shared_ptr<MenuEntry>(std::move(node));
}

Result<std::shared_ptr<Submenu>> MenuModelFactory::submenu(const std::string& title, EntryState state) {
    // The id is "", so the step hook cannot tell one submenu from another by it.
    PB_TRY_ASSIGN(
        auto node,
        entry(Step::Submenu, {MenuEntryKind::Submenu, "", title, state == EntryState::Enabled, {}, false}));
    return std::shared_ptr<Submenu>(std::move(node));
}

}  // namespace pb::shell
