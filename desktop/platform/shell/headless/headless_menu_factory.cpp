// The headless menu factory: the shared model's nodes, whose every step can
// be made to fail, and the installed application menu.

#include "platform/shell/headless/headless_menu_factory.hpp"

#include "platform/shell/headless/headless_backend.hpp"

namespace pb::shell::headless {

// Builds menu nodes that carry a failure check bound to this factory, and asks the backend before
// each building step. The check captures this, so the factory must outlive every node or menu that
// may still call it. The installed application menu is kept under its own lock.
FailCheck HeadlessMenuFactory::fail_check() {
    return [this](const std::string& op) { return m_backend.check(op); };
}

// Items and check items are asked about twice, first for the whole kind and then by id: for the id
// "reload" the names are "menu.item" and "menu.item.reload". The other steps have one name each.
Status HeadlessMenuFactory::step_impl(Step step, const std::string& id) {
    switch (step) {
        case Step::DefaultMenu:
            return m_backend.check("menu.default");
        case Step::Menu:
            return m_backend.check("menu.menu");
        case Step::Item:
            PB_TRY(m_backend.check("menu.item"));
            return m_backend.check("menu.item." + id);
        case Step::CheckItem:
            PB_TRY(m_backend.check("menu.check_item"));
            return m_backend.check("menu.check_item." + id);
        case Step::Separator:
            return m_backend.check("menu.separator");
        case Step::Submenu:
            return m_backend.check("menu.submenu");
    }
    return {};
}

Result<std::shared_ptr<MenuNode>> HeadlessMenuFactory::node_impl(MenuNodeData data, MenuEntries children) {
    // The explicit conversion to the base pointer gives Result the exact type it holds.
    return std::shared_ptr<MenuNode>(
        std::make_shared<HeadlessMenuNode>(std::move(data), fail_check(), std::move(children)));
}

std::shared_ptr<MenuRoot> HeadlessMenuFactory::root_impl(MenuEntries children) {
    return std::make_shared<HeadlessMenu>(fail_check(), std::move(children));
}

std::optional<std::vector<std::string>> HeadlessMenuFactory::default_titles_impl() const {
    return m_backend.default_menu_titles();
}

Status HeadlessMenuFactory::set_app_menu(std::shared_ptr<Menu> menu) {
    // On an injected failure the menu installed earlier stays in place.
    PB_TRY(m_backend.check("menu.set_app_menu"));
    std::lock_guard lock(m_mutex);
    m_app_menu = std::move(menu);
    return {};
}

std::shared_ptr<Menu> HeadlessMenuFactory::app_menu() const {
    std::lock_guard lock(m_mutex);
    return m_app_menu;
}

}  // namespace pb::shell::headless
