#pragma once
// The menu model every backend shares: entries that keep what they were
// given and their children under one lock, so reading a menu back never
// reaches the platform, and the factory that makes them, with the default
// application menu from one table (menu_model.cpp). A backend adds only its
// hooks: the headless backend refuses the steps and operations it is told to
// fail, the GTK backend takes accelerators in its own form and carries a
// check mark set later into the menus it converted.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/menu.hpp"

namespace pb::shell {

using MenuEntries = std::vector<std::shared_ptr<MenuEntry>>;

struct MenuNodeData {
    MenuEntryKind kind = MenuEntryKind::Item;
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<std::string> accelerator;  // in the backend's own form
    bool checked = false;
    // One of the framework's own items (those of the default menu): its
    // choice goes to the framework's action, not to the program's handler.
    bool predefined = false;
};

// The operations of a menu that a backend may refuse.
enum class MenuOperation {
    ReadSubmenuTitle,  // text() of a submenu, by which callers find it
    ReadItems,
    Append,
    SetChecked,
};

// The children of a menu list under a lock; `Base` is Menu or Submenu.
template <class Base>
class MenuListNode : public Base {
public:
    Result<MenuEntries> items() const final {
        PB_TRY(check_impl(MenuOperation::ReadItems));
        std::lock_guard lock(m_mutex);
        return m_children;
    }

    Status append(std::shared_ptr<MenuEntry> entry) final {
        if (!entry) return Err{"menu: no entry to append"};
        PB_TRY(check_impl(MenuOperation::Append));
        std::lock_guard lock(m_mutex);
        m_children.push_back(std::move(entry));
        return {};
    }

protected:
    explicit MenuListNode(MenuEntries children) : m_children(std::move(children)) {}

    // Asked before each operation; an error is the operation's answer.
    virtual Status check_impl(MenuOperation) const { return {}; }

    // Guards the children and a node's own data.
    mutable std::mutex m_mutex;

private:
    MenuEntries m_children;
};

// The application menu or a tray menu.
class MenuRoot : public MenuListNode<Menu> {
public:
    explicit MenuRoot(MenuEntries children = {}) : MenuListNode(std::move(children)) {}
};

// One class for every entry kind; the kind decides what applies.
class MenuNode : public MenuListNode<Submenu>, public CheckMenuItem {
public:
    explicit MenuNode(MenuNodeData data, MenuEntries children = {})
        : MenuListNode(std::move(children)), m_data(std::move(data)) {}

    // The kind and the id never change.
    MenuEntryKind kind() const final { return m_data.kind; }
    const std::string& id() const final { return m_data.id; }
    Result<std::string> text() const final;
    Result<bool> is_checked() const final;
    Status set_checked(bool checked) final;

    MenuNodeData data() const;

protected:
    // Called after the mark changed, outside the lock.
    virtual void checked_impl(bool /*checked*/) {}

private:
    MenuNodeData m_data;
};

// What an entry holds: a MenuNode's data, else what the interface tells.
MenuNodeData menu_node_data(const MenuEntry& entry);

// A factory of the shared model's nodes. The steps are the same on every
// backend; a backend supplies its node class and the hooks, and installs the
// application menu its own way.
class MenuModelFactory : public MenuFactory {
public:
    explicit MenuModelFactory(std::string product) : m_product(std::move(product)) {}

    // Top-level titles {product, "File", "Edit", "View", "Window", "Help"}
    // (or the backend's), holding the framework's own items: Quit; Undo, Redo,
    // Cut, Copy, Paste, Select All; Enter Full Screen; Minimize, Close Window.
    Result<std::shared_ptr<Menu>> default_menu() final;
    Result<std::shared_ptr<Menu>> menu() final;
    Result<std::shared_ptr<MenuEntry>> item(const MenuItemSpec& desc) final;
    Result<std::shared_ptr<CheckMenuItem>> check_item(const MenuItemSpec& desc, bool checked) final;
    Result<std::shared_ptr<MenuEntry>> separator() final;
    Result<std::shared_ptr<Submenu>> submenu(const std::string& title, EntryState state) final;

protected:
    enum class Step { DefaultMenu, Menu, Item, CheckItem, Separator, Submenu };

    // Asked before each step with the id of the entry it makes ("" for
    // none); an error is the step's answer.
    virtual Status step_impl(Step, const std::string& /*id*/) { return {}; }
    // A node of the backend's class; it may refuse what it cannot show.
    virtual Result<std::shared_ptr<MenuNode>> node_impl(MenuNodeData data, MenuEntries children) = 0;
    virtual std::shared_ptr<MenuRoot> root_impl(MenuEntries children) = 0;
    // The default menu's top-level titles; without them, the table's own.
    virtual std::optional<std::vector<std::string>> default_titles_impl() const { return std::nullopt; }

private:
    Result<std::shared_ptr<MenuNode>> entry(Step step, MenuNodeData data);

    std::string m_product;
};

}  // namespace pb::shell
