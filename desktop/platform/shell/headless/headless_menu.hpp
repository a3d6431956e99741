#pragma once
// Headless menus: plain recorded trees with failure injection.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/menu.hpp"

namespace pb::shell::headless {

using FailCheck = std::function<Status(const std::string& op)>;

struct MenuNodeData {
    MenuEntryKind kind = MenuEntryKind::Item;
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<std::string> accelerator;
    bool checked = false;
};

// One implementation for every entry kind; the kind decides what applies.
class HeadlessMenuNode final : public Submenu, public CheckMenuItem {
public:
    HeadlessMenuNode(MenuNodeData data, FailCheck fail) : m_data(std::move(data)), m_fail(std::move(fail)) {}

    MenuEntryKind kind() const override { return m_data.kind; }
    const std::string& id() const override { return m_data.id; }
    Result<std::string> text() const override;
    Result<bool> is_checked() const override;
    Status set_checked(bool checked) override;
    Result<std::vector<std::shared_ptr<MenuEntry>>> items() const override;
    Status append(std::shared_ptr<MenuEntry> entry) override;

    MenuNodeData data() const;
    std::optional<std::string> accelerator() const { return data().accelerator; }
    bool enabled() const { return data().enabled; }

private:
    mutable std::mutex m_mutex;
    MenuNodeData m_data;
    std::vector<std::shared_ptr<MenuEntry>> m_children;
    FailCheck m_fail;
};

class HeadlessMenu final : public Menu {
public:
    explicit HeadlessMenu(FailCheck fail) : m_fail(std::move(fail)) {}
    Result<std::vector<std::shared_ptr<MenuEntry>>> items() const override;
    Status append(std::shared_ptr<MenuEntry> entry) override;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<MenuEntry>> m_children;
    FailCheck m_fail;
};

// A readable outline of a menu for tests: one line per entry, nested entries
// indented by two spaces: "View", "  ---", "  reload 새로고침 [CmdOrCtrl+R]",
// "  [x] tray_widget 바탕화면 달력 위젯".
std::string describe_menu(const MenuList& menu);

}  // namespace pb::shell::headless
