#pragma once
// Menus of the shell framework: the application menu and the tray menu.
// Entries are shared handles, so a caller may keep a second handle to an
// item (a check item whose mark it sets later). Every operation is fallible.
// Use dynamic_pointer_cast to reach a check item or a submenu from an entry.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace pb::shell {

enum class MenuEntryKind { Item, Check, Separator, Submenu };

// Whether a menu entry can be chosen.
enum class EntryState { Enabled, Disabled };

class MenuEntry {
public:
    virtual ~MenuEntry() = default;
    virtual MenuEntryKind kind() const = 0;
    // The id given at creation ("" for separators and submenus without one).
    virtual const std::string& id() const = 0;
    virtual Result<std::string> text() const = 0;
};

class CheckMenuItem : public virtual MenuEntry {
public:
    virtual Result<bool> is_checked() const = 0;
    virtual Status set_checked(bool checked) = 0;
};

// A list of entries: the menu bar itself, a tray menu or a submenu.
class MenuList {
public:
    virtual ~MenuList() = default;
    virtual Result<std::vector<std::shared_ptr<MenuEntry>>> items() const = 0;
    virtual Status append(std::shared_ptr<MenuEntry> entry) = 0;
};

class Submenu : public virtual MenuEntry, public MenuList {};

class Menu : public MenuList {};

struct MenuItemSpec {
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<std::string> accelerator;  // "CmdOrCtrl+Plus" and the like
};

// Builds menu parts on the backend; each step may fail.
class MenuFactory {
public:
    virtual ~MenuFactory() = default;
    // The platform's default application menu (it may hold a "View" submenu).
    virtual Result<std::shared_ptr<Menu>> default_menu() = 0;
    virtual Result<std::shared_ptr<Menu>> menu() = 0;
    virtual Result<std::shared_ptr<MenuEntry>> item(const MenuItemSpec& desc) = 0;
    virtual Result<std::shared_ptr<CheckMenuItem>> check_item(const MenuItemSpec& desc, bool checked) = 0;
    virtual Result<std::shared_ptr<MenuEntry>> separator() = 0;
    virtual Result<std::shared_ptr<Submenu>> submenu(const std::string& title, EntryState state) = 0;
    // Installs `menu` as the application menu, releasing the one it replaces.
    virtual Status set_app_menu(std::shared_ptr<Menu> menu) = 0;
};

}  // namespace pb::shell
